#pragma once

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"
#include "UsageEngine/EventTimeline.hpp"
#include "UsageModel/CategoryWeights.hpp"
#include "UsageModel/DayCell.hpp"
#include "UsageModel/EffortLevel.hpp"
#include "UsageModel/ModelBreakdown.hpp"
#include "UsageModel/ModelClass.hpp"
#include "UsageModel/SeriesPoint.hpp"
#include "UsageModel/UsageEvent.hpp"
#include "UsageModel/WindowKind.hpp"

#include <map>
#include <optional>
#include <span>
#include <vector>

namespace brimwell {

// A trailing 7-day total of one window, in log units.
struct Rollup {
    WindowKind kind = WindowKind::weeklyAll;
    double used = 0;
    Date windowStart;
    Date windowEnd;
    std::optional<Date> resetsAt;

    bool operator==(const Rollup&) const = default;
};

// Sums of usage events over time, in log units (CategoryWeights::effective per event). The
// overloads on an EventTimeline give the same results and are what a snapshot pass uses;
// the others weigh their events themselves. Spans written [a, b) keep a <= ts < b. All are
// pure and never throw.
namespace Rollups {

// The effort mix of a span: each level's share of the log units of the events that carry a
// level (levels without use absent), and the level with the largest share (the lower level
// on a tie). Empty and absent when those units add up to 0 or less.
struct EffortMix {
    std::map<EffortLevel, double> mix;
    std::optional<EffortLevel> dominant;

    bool operator==(const EffortMix&) const = default;
};

// Cumulative use of [from, to] in hourly steps counted from `from`: (from, 0), then a point
// every 3,600 s and one at `to`, each holding scale x the log units (of `bucket` only, when
// given) of the events before its own time. A single point when to <= from.
std::vector<SeriesPoint> hourlyCumulative(std::span<const UsageEvent> events, const CategoryWeights& weights,
                                          Date from, Date to, double scale, std::optional<ModelBucket> bucket);
std::vector<SeriesPoint> hourlyCumulative(const EventTimeline& events, Date from, Date to, double scale,
                                          std::optional<ModelBucket> bucket);

// The effort mix of [from, to).
EffortMix byEffort(std::span<const UsageEvent> events, const CategoryWeights& weights, Date from, Date to);
EffortMix byEffort(const EventTimeline& events, Date from, Date to);

// Log units per model class over [from, to); classes without events have no entry.
ModelBreakdown byModelClass(std::span<const UsageEvent> events, const CategoryWeights& weights, Date from, Date to);
ModelBreakdown byModelClass(const EventTimeline& events, Date from, Date to);

// One cell per local calendar day of `timeZone` that has events, in day order: the day's
// start, its log units and a heat level 0...4 against the busiest day (ratio < 0.15 -> 1,
// < 0.4 -> 2, < 0.7 -> 3, else 4; 0 when either total is not above 0).
std::vector<DayCell> dailyCalendar(std::span<const UsageEvent> events, const CategoryWeights& weights,
                                   const platform::TimeZone& timeZone);
std::vector<DayCell> dailyCalendar(const EventTimeline& events, const platform::TimeZone& timeZone);

// Log units over [from, to) of the events passing the filters (0 for none).
double weightedUsage(std::span<const UsageEvent> events, const CategoryWeights& weights, Date from, Date to,
                     OpusOnly opusOnly, std::optional<ModelBucket> bucket);
double weightedUsage(const EventTimeline& events, Date from, Date to, OpusOnly opusOnly,
                     std::optional<ModelBucket> bucket);

// The 7 days before resetsAt (else before now): [end - 604,800 s, end), Opus-class events
// only for weeklyOpus.
Rollup trailingWeekly(std::span<const UsageEvent> events, const CategoryWeights& weights, Date now, WindowKind kind,
                      std::optional<Date> resetsAt);

} // namespace Rollups

} // namespace brimwell
