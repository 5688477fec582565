/*
 * Learns the 5-hour session cap in log units from two sources: past blocks that ended at a session
 * ceiling anchor, and the live five_hour gauge percentage set against the units burned since the
 * current window's start. Each public overload wraps its events in a UnitsBetween, either a linear
 * scan over weighted events or the timeline's sumIn, and hands it to the shared observe and
 * learnWith path. learn expects the window start that captureWindowStart computes. scale() inverts
 * the cap, so multiplying log units by it gives a fraction of the cap.
 */
#include "UsageEngine/SessionCapScale.hpp"

#include "UsageEngine/WindowBounds.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

namespace brimwell {

namespace {

constexpr TimeInterval sessionLength = 18000;
constexpr TimeInterval observationLookback = 5'184'000; // 60 days
constexpr int maxBackSteps = 4096;
constexpr double liveEstimateFloorPercent = 15;
constexpr double unitsFloor = 1e-9;

// The pointer points into the gauge's own map, so it is valid only while the gauge lives. It is
// null when there is no gauge or no "five_hour" entry.
const GaugeWindow* fiveHour(const std::optional<GaugeReading>& gauge) {
    if (!gauge) return nullptr;
    const auto it = gauge->windows.find("five_hour");
    return it == gauge->windows.end() ? nullptr : &it->second;
}

// Log units of the events with from <= ts < to.
using UnitsBetween = std::function<double(Date, Date)>;

UnitsBetween scanning(const std::vector<UsageEvent>& events, const CategoryWeights& weights) {
    // The lambda captures by reference, so it must not outlive `events` or `weights`. Each call
    // scans every event.
    return [&events, &weights](Date from, Date to) {
        double sum = 0;
        for (const auto& e : events)
            if (e.ts >= from && e.ts < to) sum += weights.effective(e);
        return sum;
    };
}

UnitsBetween indexed(const EventTimeline& events) {
    return [&events](Date from, Date to) { return events.sumIn(from, to); };
}

std::vector<SessionCapScale::CeilingObservation> observe(const std::vector<SessionBlock>& blocks,
                                                         const std::vector<Anchor>& anchors,
                                                         const UnitsBetween& unitsBetween, Date now) {
    std::vector<const Anchor*> ceilings;
    for (const auto& a : anchors)
        if (a.window == WindowKind::session5h && a.kind == AnchorKind::ceiling) ceilings.push_back(&a);
    std::vector<SessionCapScale::CeilingObservation> result;
    if (ceilings.empty() || blocks.empty()) return result;

    for (const auto& block : blocks) {
        // Blocks that ended more than 60 days before now are skipped. A block ending after now
        // gives a negative difference and is kept.
        if (now - block.end > observationLookback) continue;
        const Anchor* chosen = nullptr;
        for (const Anchor* a : ceilings)
            if (a->ts > block.start && a->ts <= block.end && (!chosen || a->ts > chosen->ts)) chosen = a;
        if (!chosen) continue;
        const double units = unitsBetween(block.start, chosen->ts);
        // Totals at or below 1e-9 are dropped, so a block with no burn before its ceiling adds no
        // near-zero cap.
        if (units > unitsFloor) result.push_back({block.start, chosen->ts, units});
    }
    return result;
}

SessionCapScale learnWith(const std::vector<SessionBlock>& blocks, const std::vector<Anchor>& anchors,
                          const UnitsBetween& unitsBetween, const std::optional<GaugeReading>& gauge,
                          std::optional<Date> sessionWindowStart, Date now, std::optional<double> held) {
    using Evidence = SessionCapScale::Evidence;
    const auto observations = observe(blocks, anchors, unitsBetween, now);

    std::optional<double> liveEstimate;
    // The gauge estimate needs a percentage of at least 15 and a known window start.
    if (const GaugeWindow* window = fiveHour(gauge);
        window && window->usedPercentage && *window->usedPercentage >= liveEstimateFloorPercent && sessionWindowStart) {
        const Date capture = Date::since1970(gauge->capturedAt);
        // The capture must fall in (window start, now], so the units counted are those the gauge
        // had seen.
        if (capture > *sessionWindowStart && capture <= now) {
            const double units = unitsBetween(*sessionWindowStart, capture);
            // Example: 30 log units burned at a 25 % reading give a cap of 30 / 0.25 = 120.
            if (units > unitsFloor) liveEstimate = units / (*window->usedPercentage / 100);
        }
    }

    std::vector<double> values;
    for (const auto& o : observations) values.push_back(o.capInLogUnits);
    // The live estimate is one more value in the median, weighted the same as each ceiling.
    if (liveEstimate) values.push_back(*liveEstimate);

    if (values.empty()) {
        // The held cap is used only when there are no new values, and only when it is positive and
        // finite.
        if (held && *held > 0 && std::isfinite(*held)) return {held, Evidence::held()};
        return {std::nullopt, Evidence::none()};
    }
    // The evidence says ceilings whenever any observation exists, even with the live estimate
    // mixed in; its count covers the ceilings only.
    const auto evidence = observations.empty() ? Evidence::liveGauge()
                                               : Evidence::ceilings(static_cast<int>(observations.size()));
    return {SessionCapScale::median(std::move(values)), evidence};
}

} // namespace

std::optional<double> SessionCapScale::scale() const {
    // Example: a cap of 120 gives a scale of 1/120, so 60 log units read as 0.5 of the cap.
    if (capInLogUnits && *capInLogUnits > 0 && std::isfinite(*capInLogUnits)) return 1.0 / *capInLogUnits;
    return std::nullopt;
}

double SessionCapScale::median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    // Example: {3, 1, 2} sorts to 1, 2, 3 and gives 2; {1, 2, 3, 4} gives (2 + 3) / 2 = 2.5.
    if (n % 2 == 1) return values[n / 2];
    return (values[n / 2 - 1] + values[n / 2]) * 0.5;
}

std::optional<Date> SessionCapScale::captureWindowStart(const std::optional<GaugeReading>& gauge, Date now) {
    const GaugeWindow* window = fiveHour(gauge);
    if (!window || !window->usedPercentage) return std::nullopt;
    const Date capture = Date::since1970(gauge->capturedAt);
    // Written as !(capture <= now) so that a NaN capture time is rejected too.
    if (!(capture <= now)) return std::nullopt;

    std::optional<Date> reset;
    if (window->resetsAt) reset = plausibleReset(*window->resetsAt, capture, now, sessionLength);
    // Without a plausible reset, the starting guess is the 5 hours that end at now.
    Date start = reset ? rollForward(*reset, now, sessionLength) - sessionLength : now - sessionLength;
    // Steps back 5 hours at a time until the window starts at or before the capture. Example: with
    // start = now - 5 h and a capture 7 h ago, one step gives now - 10 h.
    for (int step = 0; step < maxBackSteps && capture < start; ++step) start = start - sessionLength;
    // After 4096 steps, a capture still before the start yields nothing.
    if (capture >= start) return start;
    return std::nullopt;
}

std::vector<SessionCapScale::CeilingObservation> SessionCapScale::ceilingObservations(
    const std::vector<SessionBlock>& blocks, const std::vector<Anchor>& anchors, const std::vector<UsageEvent>& events,
    const CategoryWeights& weights, Date now) {
    return observe(blocks, anchors, scanning(events, weights), now);
}

std::vector<SessionCapScale::CeilingObservation> SessionCapScale::ceilingObservations(
    const std::vector<SessionBlock>& blocks, const std::vector<Anchor>& anchors, const EventTimeline& events, Date now) {
    return observe(blocks, anchors, indexed(events), now);
}

SessionCapScale SessionCapScale::learn(const std::vector<SessionBlock>& blocks, const std::vector<Anchor>& anchors,
                                       const std::vector<UsageEvent>& events, const CategoryWeights& weights,
                                       const std::optional<GaugeReading>& gauge,
                                       std::optional<Date> sessionWindowStart, Date now, std::optional<double> held) {
    return learnWith(blocks, anchors, scanning(events, weights), gauge, sessionWindowStart, now, held);
}

SessionCapScale SessionCapScale::learn(const std::vector<SessionBlock>& blocks, const std::vector<Anchor>& anchors,
                                       const EventTimeline& events, const std::optional<GaugeReading>& gauge,
                                       std::optional<Date> sessionWindowStart, Date now, std::optional<double> held) {
    return learnWith(blocks, anchors, indexed(events), gauge, sessionWindowStart, now, held);
}

} // namespace brimwell
