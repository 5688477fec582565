#pragma once

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"
#include "UsageEngine/BindingResolver.hpp"
#include "UsageEngine/BottomUpForecast.hpp"
#include "UsageEngine/CompositeForecast.hpp"
#include "UsageEngine/EventTimeline.hpp"
#include "UsageEngine/ForecastShape.hpp"
#include "UsageEngine/SessionCapScale.hpp"
#include "UsageModel/Anchor.hpp"
#include "UsageModel/CategoryWeights.hpp"
#include "UsageModel/GaugeReading.hpp"
#include "UsageModel/IngestProgress.hpp"
#include "UsageModel/LiveModel.hpp"
#include "UsageModel/Projection.hpp"
#include "UsageModel/Recommendation.hpp"
#include "UsageModel/SessionBlock.hpp"
#include "UsageModel/UsageEvent.hpp"
#include "UsageModel/UsageSnapshot.hpp"
#include "UsageModel/WeekSeries.hpp"
#include "UsageModel/WeeklyNorm.hpp"
#include "UsageModel/WhatIfSpace.hpp"
#include "UsageModel/WindowKind.hpp"
#include "UsageModel/WindowState.hpp"

#include <map>
#include <optional>
#include <vector>

namespace brimwell {

// The engine's entry: turns every stored event and anchor and the latest gauge reading
// into one UsageSnapshot. Constant after construction; keeps nothing between calls, so one
// value may be copied to and used on any thread.
struct Aggregator {
    CategoryWeights weights;
    platform::TimeZone timeZone;

    Aggregator(CategoryWeights weights, platform::TimeZone timeZone)
        : weights(std::move(weights)), timeZone(std::move(timeZone)) {}

    // The snapshot at `now`. events and anchors in any order; heldSessionCap is the cap the
    // caller kept from the previous snapshot. Pure and synchronous; never fails.
    UsageSnapshot snapshot(const std::vector<UsageEvent>& events, const std::vector<Anchor>& anchors,
                           const std::optional<GaugeReading>& gauge, Date now, const IngestProgress& ingest,
                           std::optional<double> heldSessionCap) const;
    // The same over the store's chunked list, read where it lies.
    UsageSnapshot snapshot(const EventSeries& events, const std::vector<Anchor>& anchors,
                           const std::optional<GaugeReading>& gauge, Date now, const IngestProgress& ingest,
                           std::optional<double> heldSessionCap) const;

    // ---- The pipeline's steps, public so that each can be checked on its own. ----

    // Everything worked out for one limit window on one pass.
    struct WindowCompute {
        WindowState state;
        Projection projection;
        double scale = 1; // fraction of the window's cap per log unit
        std::optional<ForecastShape> shape;
        std::optional<CompositeForecast> composite;
        double shareNow = 0;
        WeeklyNorm norm;
        Date windowStart;
        std::optional<Date> resetsAt;
        bool boundaryEstimated = true;
        WhatIfSpace whatIf;
        std::optional<BottomUpForecast> bottomUp;
        bool operator==(const WindowCompute&) const = default;
    };

    struct Bounds {
        Date start;
        std::optional<Date> resetsAt;
        bool estimated = true;
        bool operator==(const Bounds&) const = default;
    };

    // The gauge reading with every reset time that cannot describe its window dropped (see
    // plausibleReset); the engine reads no other form of it.
    static std::optional<GaugeReading> sanitized(const std::optional<GaugeReading>& gauge, Date now);

    // The current instance of the window: from the gauge's reset, else from the latest
    // anchor of the kind with a (plausible) reset, else the length before now (estimated).
    static Bounds windowBounds(WindowKind kind, const std::optional<GaugeReading>& gauge, Date now,
                               const std::vector<Anchor>& anchors);

    // State, projection, forecasts and what-if space of one window. `events` is the pass's
    // timeline of every event (weighed with this aggregator's weights, in its zone).
    WindowCompute windowInput(WindowKind kind, const EventTimeline& events, const std::optional<GaugeReading>& gauge,
                              const std::vector<Anchor>& anchors, Date now, std::optional<Date> earliestEvent,
                              const SessionCapScale& capScale) const;

    struct BurnShares {
        std::map<ModelClass, double> byFamily;
        double output = 0;
    };
    // Each class's share of the log units of [from, to) (Opus-class only when asked), and
    // the share that is output tokens; empty and 0 when nothing was burned.
    static BurnShares burnShares(const EventTimeline& events, Date from, Date to, OpusOnly opusOnly);

    // The week chart's data, from the weekly-all window's compute; absent without one.
    // rawBlocks: the week's session blocks in log units.
    std::optional<WeekSeries> buildWeekSeries(const EventTimeline& events, const std::vector<Anchor>& anchors, Date now,
                                              const std::vector<SessionBlock>& rawBlocks,
                                              const SessionCapScale& capScale,
                                              const std::optional<WindowCompute>& session5h,
                                              const std::optional<WindowCompute>& weekly) const;

    // Room to step up, when the binding window is not projected to breach; absent when the
    // live mix is not settled or no step up keeps every window inside.
    static std::optional<Recommendation> spendMore(const std::vector<WindowCompute>& computed, WindowKind binding,
                                                   const Projection& projection, const LiveModel& live);

    // How to get the binding window back inside when it is projected to breach; absent when
    // it is not, has no reset time, or nothing needs saying.
    static std::optional<Recommendation> easeOff(WindowKind binding, const Projection& projection,
                                                 const WindowState& state, const WhatIfSpace& space, Date now);

    // The factor that turns a block's log units into a fraction of the session cap: its own
    // session anchor's, else the learned cap's, else 1.
    static double blockScale(const SessionBlock& block, const std::vector<Anchor>& anchors,
                             const EventTimeline& events, const SessionCapScale& capScale);

    // A copy of the block with usedFraction and byModelClass multiplied by `factor`.
    static SessionBlock scaled(const SessionBlock& block, double factor);

    // The block's own session anchor: the latest (first listed on equal times) with
    // start < ts <= end, and the fraction it asserts per log unit burned before it, when that
    // is a finite number other than 0 and 1.
    static std::optional<double> ownAnchorScale(const SessionBlock& block, const std::vector<Anchor>& anchors,
                                                const EventTimeline& events);

private:
    UsageSnapshot snapshot(const EventTimeline& timeline, const std::vector<Anchor>& anchors,
                           const std::optional<GaugeReading>& rawGauge, Date now, const IngestProgress& ingest,
                           std::optional<double> heldSessionCap) const;
};

} // namespace brimwell
