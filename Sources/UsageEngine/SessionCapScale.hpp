#pragma once

#include "Platform/Date.hpp"
#include "UsageEngine/EventTimeline.hpp"
#include "UsageModel/Anchor.hpp"
#include "UsageModel/CategoryWeights.hpp"
#include "UsageModel/GaugeReading.hpp"
#include "UsageModel/SessionBlock.hpp"
#include "UsageModel/UsageEvent.hpp"

#include <optional>
#include <vector>

namespace brimwell {

// The learned size of the 5-hour session limit in log units, with what it rests on.
struct SessionCapScale {
    struct Evidence {
        enum class Kind { ceilings, liveGauge, held, none };
        Kind kind = Kind::none;
        int count = 0; // number of ceiling observations; 0 for the other kinds

        static Evidence ceilings(int count) { return {Kind::ceilings, count}; }
        static Evidence liveGauge() { return {Kind::liveGauge, 0}; }
        static Evidence held() { return {Kind::held, 0}; }
        static Evidence none() { return {Kind::none, 0}; }
        bool operator==(const Evidence&) const = default;
    };

    // One session that ran into its limit: the log units it burned from its block's start
    // up to the limit message.
    struct CeilingObservation {
        Date blockStart;
        Date at;
        double capInLogUnits = 0;
        bool operator==(const CeilingObservation&) const = default;
    };

    std::optional<double> capInLogUnits;
    Evidence evidence;

    // 1 / cap for a present, positive, finite cap; absent otherwise.
    std::optional<double> scale() const;
    bool isCalibrated() const { return scale().has_value(); }

    // The cap from, in this order of precedence: the median of the ceiling observations
    // (with the live gauge estimate mixed in), the live estimate alone, the `held` cap of
    // the previous snapshot (when positive and finite), nothing. `blocks` are the session
    // blocks of `events`; `sessionWindowStart` is captureWindowStart(gauge, now).
    static SessionCapScale learn(const std::vector<SessionBlock>& blocks, const std::vector<Anchor>& anchors,
                                 const std::vector<UsageEvent>& events, const CategoryWeights& weights,
                                 const std::optional<GaugeReading>& gauge, std::optional<Date> sessionWindowStart,
                                 Date now, std::optional<double> held);

    // At most one observation per block that ended within 60 days (or is current or later)
    // and holds a session ceiling anchor after its start and up to its end, in block order.
    static std::vector<CeilingObservation> ceilingObservations(const std::vector<SessionBlock>& blocks,
                                                               const std::vector<Anchor>& anchors,
                                                               const std::vector<UsageEvent>& events,
                                                               const CategoryWeights& weights, Date now);

    // The same over the pass's timeline of events (weighed with its own weights).
    static SessionCapScale learn(const std::vector<SessionBlock>& blocks, const std::vector<Anchor>& anchors,
                                 const EventTimeline& events, const std::optional<GaugeReading>& gauge,
                                 std::optional<Date> sessionWindowStart, Date now, std::optional<double> held);
    static std::vector<CeilingObservation> ceilingObservations(const std::vector<SessionBlock>& blocks,
                                                               const std::vector<Anchor>& anchors,
                                                               const EventTimeline& events, Date now);

    // The median; 0 for an empty list, the mean of the middle two for an even count.
    static double median(std::vector<double> values);

    // The start of the 5-hour window on the reset grid that holds the gauge's capture:
    // absent without a "five_hour" percentage, for a capture after now, or for one more than
    // 4096 windows back. An implausible reset time counts as none (plausibleReset).
    static std::optional<Date> captureWindowStart(const std::optional<GaugeReading>& gauge, Date now);

    bool operator==(const SessionCapScale&) const = default;
};

} // namespace brimwell
