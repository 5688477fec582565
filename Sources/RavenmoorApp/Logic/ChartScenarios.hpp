#pragma once

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"
#include "UsageModel/Anchor.hpp"
#include "UsageModel/GaugeReading.hpp"
#include "UsageModel/ModelClass.hpp"
#include "UsageModel/UsageEvent.hpp"
#include "UsageModel/UsageSnapshot.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brimwell {

// The four built-in weeks of the week-chart pictures ("over", "track", "under",
// "nogauge"). Only their inputs are made up (events, a gauge reading, one anchor); the
// snapshot comes out of the real engine, so the pictures and the dashboard's offscreen
// tests show what the engine and the views make of such a week. Every week is placed
// relative to a `now` the caller passes, so one run can share one instant across all four.
struct ChartScenarios {
    ChartScenarios() = delete;

    // One usage event of the current week: hours after the window start, class, output tokens.
    struct MixItem {
        double hours = 0;
        ModelClass modelClass = ModelClass::opus;
        std::int64_t outputTokens = 0;
    };

    struct Scenario {
        std::string name;
        TimeInterval resetOffset = 0;            // the weekly reset, seconds after now
        std::vector<std::int64_t> priorTotals;   // output tokens of each earlier week, latest first
        std::vector<MixItem> mix;                // the current week's events
        std::optional<double> weeklyPercent;     // the weekly gauge reading; absent: no gauge at all
        bool ceilingAnchor = false;              // one weekly ceiling anchor at now
    };

    // What one scenario hands the engine.
    struct Inputs {
        std::vector<UsageEvent> events;
        std::vector<Anchor> anchors;
        std::optional<GaugeReading> gauge;
        Date resetsAt;
        Date windowStart;
    };

    // The four scenarios in picture order: "over", "track", "under", "nogauge".
    static const std::vector<Scenario>& all();

    // The scenario with that name; absent for any other name.
    static std::optional<Scenario> named(const std::string& name);

    // The events of a week: for each prior total (k = 1 for the first) 60 events over the
    // first five days of the week k weeks before windowStart, 09:00 to 20:00 counted from
    // that week's start, each carrying total / 60 output tokens (whole-number division) and
    // 20 times that in cache reads; then one event per mix item. Not sorted by time.
    static std::vector<UsageEvent> events(Date windowStart, const std::vector<std::int64_t>& priorTotals,
                                          const std::vector<MixItem>& mix);

    // A status-line reading taken at `now`: the weekly window at `percent` resetting at
    // `resetsAt`, and the 5-hour window at 60 % resetting two hours after `now`.
    static GaugeReading weeklyGauge(Date now, double percent, Date resetsAt);

    // The scenario's engine inputs at `now`.
    static Inputs inputs(const Scenario& scenario, Date now);

    // The scenario's snapshot at `now`: its inputs through a fresh Aggregator with the
    // app's weights (priors at 1e-7) in `zone`, with an idle ingest and no held session cap.
    static UsageSnapshot snapshot(const Scenario& scenario, Date now, const platform::TimeZone& zone);
};

} // namespace brimwell
