/*
 * Learns how use spreads over the 168 local hours of a week and turns that spread into expected
 * burn. learn walks a time-ordered EventTimeline between the from and to indexes. It adds each
 * passing event's units to its local hour-of-week and then normalises the totals into shares.
 * rate, expectedElapsedShare and cumulativeShareCurve read those shares through shareAt, which
 * wraps any hour index into the week. BurnRate::recent sums units over a trailing span of the same
 * timeline.
 */
#include "UsageEngine/Baseline.hpp"

#include "UsageEngine/LocalClock.hpp"
#include "UsageEngine/WalkLimits.hpp"

#include <algorithm>

namespace brimwell {

namespace {

constexpr double kHour = 3600.0;
// Five hours in seconds: the session window is paced linearly over this span, not by the weekly
// shares.
constexpr double kSession = 18'000.0;

std::vector<double> uniformWeek() {
    // The fallback when nothing usable was learned or the week has the wrong length: 168 equal
    // shares of 1/168.
    return std::vector<double>(Baseline::hoursPerWeek, 1.0 / static_cast<double>(Baseline::hoursPerWeek));
}

} // namespace

Baseline::Baseline(std::vector<double> week, platform::TimeZone timeZone)
    : week(week.size() == hoursPerWeek ? std::move(week) : uniformWeek()), timeZone(std::move(timeZone)) {}

Baseline Baseline::learn(std::span<const UsageEvent> events, const CategoryWeights& weights,
                         const platform::TimeZone& timeZone, std::optional<Date> from, std::optional<Date> to,
                         OpusOnly opusOnly, std::optional<ModelBucket> bucket) {
    return learn(EventTimeline(events, weights), timeZone, from, to, opusOnly, bucket);
}

Baseline Baseline::learn(const EventTimeline& events, const platform::TimeZone& timeZone, std::optional<Date> from,
                         std::optional<Date> to, OpusOnly opusOnly, std::optional<ModelBucket> bucket) {
    std::vector<double> totals(hoursPerWeek, 0.0);
    EventFilter filter{opusOnly, bucket};
    // Both bounds come from firstAtOrAfter, so `from` is included and `to` excluded; an absent
    // bound means the timeline's start or end.
    std::size_t begin = from ? events.firstAtOrAfter(*from) : 0;
    std::size_t end = to ? events.firstAtOrAfter(*to) : events.size();
    LocalClock clock(timeZone);
    // Events come in time order: the hour of the week is looked up once per local hour that
    // holds events, not once per event.
    LocalClock::HourWalk hours(clock);
    for (std::size_t i = begin; i < end; ++i) {
        if (!filter.passes(events.modelClass(i))) continue;
        hours.find(events.ts(i));
        const int h = hours.local().hourOfWeek();
        // An hour-of-week outside 0...167 is dropped rather than written past the totals.
        if (h < 0 || h >= static_cast<int>(hoursPerWeek)) continue;
        totals[static_cast<std::size_t>(h)] += events.units(i);
    }
    double sum = 0;
    for (double t : totals) sum += t;
    // Normalising makes the learned week sum to 1: totals of 3 in one hour and 1 in another become
    // 0.75 and 0.25. A zero or negative sum falls back to the uniform week.
    if (sum > 0) {
        for (double& t : totals) t /= sum;
        return Baseline(std::move(totals), timeZone);
    }
    return Baseline(uniformWeek(), timeZone);
}

double Baseline::shareAt(int hourOfWeek) const {
    int n = static_cast<int>(hoursPerWeek);
    // The double modulo keeps negative indexes in range: shareAt(-1) gives ((-1 % 168) + 168) %
    // 168 = 167, the week's last hour.
    return week[static_cast<std::size_t>(((hourOfWeek % n) + n) % n)];
}

double Baseline::rate(Date at, WindowKind window) const {
    if (window == WindowKind::session5h) return 1.0 / kSession;
    int h = timeZone.hourOfWeek(at);
    // Averages the hour with its two neighbours to smooth the profile, then divides by 3,600 to
    // give a share per second.
    return (shareAt(h - 1) + shareAt(h) + shareAt(h + 1)) / 3.0 / kHour;
}

double Baseline::expectedElapsedShare(Date windowStart, Date now, WindowKind window) const {
    if (window == WindowKind::session5h) return std::clamp((now - windowStart) / kSession, 0.0, 1.0);
    // The curve's last point is the running share at now: one walk serves both.
    const auto curve = cumulativeShareCurve(windowStart, now, kHour);
    return curve.empty() ? 0.0 : curve.back().used;
}

std::vector<SeriesPoint> Baseline::cumulativeShareCurve(Date windowStart, Date windowEnd, double step) const {
    std::vector<SeriesPoint> curve;
    // The negated comparisons also reject NaN bounds and a NaN step.
    if (!(windowEnd > windowStart) || !(step > 0)) return curve;
    LocalClock clock(timeZone);
    curve.push_back({windowStart, 0});
    double running = 0;
    Date t = windowStart;
    for (std::size_t steps = 0; t < windowEnd; ++steps) {
        // After maxHourlySteps - 1 steps the next step jumps straight to windowEnd, which bounds
        // the loop on very long windows.
        Date stepEnd = steps + 1 >= WalkLimits::maxHourlySteps ? windowEnd : std::min(t + step, windowEnd);
        // If t + step does not move past t, the step ends at windowEnd so the loop cannot stall.
        if (!(stepEnd > t)) stepEnd = windowEnd;
        // Each step adds the share of the hour it begins in, scaled by the fraction of an hour it
        // covers. An 1,800-s step in an hour with share 0.01 adds 0.005.
        running += (stepEnd - t) / kHour * shareAt(clock.local(t).hourOfWeek());
        curve.push_back({stepEnd, std::clamp(running, 0.0, 1.0)});
        t = stepEnd;
    }
    return curve;
}

namespace BurnRate {

double recent(std::span<const UsageEvent> events, const CategoryWeights& weights, Date now, double windowSeconds) {
    return recent(EventTimeline(events, weights), now, windowSeconds);
}

double recent(const EventTimeline& events, Date now, double windowSeconds) {
    std::size_t begin = events.firstAtOrAfter(now - windowSeconds);
    // firstAfter(now) makes the end exclusive of events after now, so an event stamped exactly at
    // now is counted.
    std::size_t end = events.firstAfter(now);
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i) sum += events.units(i);
    // There is no guard on windowSeconds: a zero window divides by zero.
    return sum / windowSeconds;
}

} // namespace BurnRate

} // namespace brimwell
