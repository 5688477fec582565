/*
 * Builds each rollup from an EventTimeline. The overloads that take a span of events only build a
 * timeline from those events and weights and forward to the timeline overload. The timeline
 * overloads find a span's bounds with firstAtOrAfter and walk event indices forward, reading each
 * event's log units from the timeline. weightedUsage leaves the summing to the timeline's sumIn
 * with an EventFilter. No state is kept between calls.
 */
#include "UsageEngine/Rollups.hpp"

#include "UsageEngine/LocalClock.hpp"
#include "UsageEngine/WalkLimits.hpp"

#include <algorithm>

namespace brimwell::Rollups {

std::vector<SeriesPoint> hourlyCumulative(std::span<const UsageEvent> events, const CategoryWeights& weights,
                                          Date from, Date to, double scale, std::optional<ModelBucket> bucket) {
    return hourlyCumulative(EventTimeline(events, weights), from, to, scale, bucket);
}

std::vector<SeriesPoint> hourlyCumulative(const EventTimeline& events, Date from, Date to, double scale,
                                          std::optional<ModelBucket> bucket) {
    std::vector<SeriesPoint> curve{{from, 0}};
    EventFilter filter{OpusOnly::no, bucket};
    // `i` only moves forward and the steps cover [from, to) end to end, so each event in that span
    // is counted in exactly one step.
    std::size_t i = events.firstAtOrAfter(from);
    double running = 0;
    Date cursor = from;
    for (std::size_t steps = 0; cursor < to; ++steps) {
        // Once maxHourlySteps - 1 steps are taken, the next step jumps straight to `to`, which
        // caps the curve's length for a very long span. For example, with to = from + 5,400 s, the
        // points are at from, from + 3,600 and from + 5,400.
        Date stepEnd = steps + 1 >= WalkLimits::maxHourlySteps ? to : std::min(cursor + 3600.0, to);
        // If a step would not move the cursor forward, the walk would never end; jumping to `to`
        // finishes it.
        if (!(stepEnd > cursor)) stepEnd = to;
        for (; i < events.size() && events.ts(i) < stepEnd; ++i) {
            // Events the bucket filter rejects still advance `i`; they just add nothing to the
            // running total.
            if (filter.passes(events.modelClass(i))) running += scale * events.units(i);
        }
        curve.push_back({stepEnd, running});
        cursor = stepEnd;
    }
    return curve;
}

EffortMix byEffort(std::span<const UsageEvent> events, const CategoryWeights& weights, Date from, Date to) {
    return byEffort(EventTimeline(events, weights), from, to);
}

EffortMix byEffort(const EventTimeline& events, Date from, Date to) {
    std::map<EffortLevel, double> sums;
    double total = 0;
    // Indices from firstAtOrAfter(from) up to, but not including, firstAtOrAfter(to) are exactly
    // the events in [from, to).
    std::size_t end = events.firstAtOrAfter(to);
    for (std::size_t i = events.firstAtOrAfter(from); i < end; ++i) {
        auto effort = events.effort(i);
        // An event without a level adds neither to a share nor to the total, so the shares add up
        // to 1 over levelled events only.
        if (!effort) continue;
        sums[*effort] += events.units(i);
        total += events.units(i);
    }
    EffortMix result;
    // Written as !(total > 0) so that a NaN total also returns the empty mix.
    if (!(total > 0)) return result;
    for (auto [level, sum] : sums) result.mix[level] = sum / total;
    // Levels are visited in allCases order and replace the leader only on a strictly larger share,
    // so on a tie the level earlier in that order stays dominant.
    for (EffortLevel level : allCases<EffortLevel>()) {
        auto it = result.mix.find(level);
        if (it == result.mix.end()) continue;
        if (!result.dominant || it->second > result.mix[*result.dominant]) result.dominant = level;
    }
    return result;
}

ModelBreakdown byModelClass(std::span<const UsageEvent> events, const CategoryWeights& weights, Date from, Date to) {
    return byModelClass(EventTimeline(events, weights), from, to);
}

ModelBreakdown byModelClass(const EventTimeline& events, Date from, Date to) {
    ModelBreakdown result;
    std::size_t end = events.firstAtOrAfter(to);
    for (std::size_t i = events.firstAtOrAfter(from); i < end; ++i) {
        // operator[] creates a class's entry on its first event, so classes without events never
        // appear.
        result.byClass[events.modelClass(i)] += events.units(i);
    }
    return result;
}

std::vector<DayCell> dailyCalendar(std::span<const UsageEvent> events, const CategoryWeights& weights,
                                   const platform::TimeZone& timeZone) {
    return dailyCalendar(EventTimeline(events, weights), timeZone);
}

std::vector<DayCell> dailyCalendar(const EventTimeline& events, const platform::TimeZone& timeZone) {
    struct Day {
        Date start;
        double total = 0;
    };
    // Keyed by local day number; events come in time order, so the map is touched only when
    // the day changes (and a day met again after a midnight fall-back is found, not split).
    std::map<std::int64_t, Day> days;
    LocalClock clock(timeZone);
    Day* current = nullptr;
    Date currentFrom;  // the instants of the current local day: [currentFrom, currentUntil)
    Date currentUntil;
    for (std::size_t i = 0; i < events.size(); ++i) {
        Date ts = events.ts(i);
        // The map is consulted only when ts leaves the cached interval. currentFrom is the first
        // event seen for that day, not midnight, so an earlier timestamp also forces a lookup.
        if (!current || ts < currentFrom || !(ts < currentUntil)) {
            auto [it, inserted] = days.try_emplace(clock.local(ts).day);
            // The day's start is set only on creation, so a day met again keeps the start found
            // the first time.
            if (inserted) it->second.start = timeZone.startOfDay(ts);
            current = &it->second;
            currentFrom = ts;
            currentUntil = clock.nextDayStart(ts);
        }
        current->total += events.units(i);
    }
    double largest = 0;
    for (const auto& [key, day] : days) largest = std::max(largest, day.total);
    std::vector<DayCell> cells;
    cells.reserve(days.size());
    for (const auto& [key, day] : days) {
        std::int64_t level = 0;
        if (largest > 0 && day.total > 0) {
            double ratio = day.total / largest;
            // Example: if the busiest day has 100 units, a day with 30 has ratio 0.3 and gets
            // level 2, and the busiest day itself gets 4.
            level = ratio < 0.15 ? 1 : ratio < 0.4 ? 2 : ratio < 0.7 ? 3 : 4;
        }
        cells.push_back({day.start, day.total, level});
    }
    return cells;
}

double weightedUsage(std::span<const UsageEvent> events, const CategoryWeights& weights, Date from, Date to,
                     OpusOnly opusOnly, std::optional<ModelBucket> bucket) {
    return weightedUsage(EventTimeline(events, weights), from, to, opusOnly, bucket);
}

double weightedUsage(const EventTimeline& events, Date from, Date to, OpusOnly opusOnly,
                     std::optional<ModelBucket> bucket) {
    return events.sumIn(from, to, EventFilter{opusOnly, bucket});
}

Rollup trailingWeekly(std::span<const UsageEvent> events, const CategoryWeights& weights, Date now, WindowKind kind,
                      std::optional<Date> resetsAt) {
    Date end = resetsAt.value_or(now);
    Date start = end - 604'800.0;
    // Only weeklyOpus narrows the events; no model bucket is applied to either kind.
    OpusOnly opus = kind == WindowKind::weeklyOpus ? OpusOnly::yes : OpusOnly::no;
    return Rollup{kind, weightedUsage(events, weights, start, end, opus, std::nullopt), start, end, resetsAt};
}

} // namespace brimwell::Rollups
