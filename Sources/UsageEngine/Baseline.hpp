#pragma once

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"
#include "UsageEngine/EventTimeline.hpp"
#include "UsageModel/CategoryWeights.hpp"
#include "UsageModel/ModelClass.hpp"
#include "UsageModel/SeriesPoint.hpp"
#include "UsageModel/UsageEvent.hpp"
#include "UsageModel/WindowKind.hpp"

#include <optional>
#include <span>
#include <vector>

namespace brimwell {

// How a typical week's use spreads over the 168 hours of the week, read on the wall clock
// of `timeZone` (Gregorian, Sunday = weekday 1; index (weekday - 1) x 24 + hour). Its
// operations are pure and never throw.
struct Baseline {
    static constexpr std::size_t hoursPerWeek = 168;

    std::vector<double> week; // 168 shares; a learned week sums to 1
    platform::TimeZone timeZone;

    // Keeps a week of exactly 168 entries unchanged (not normalised); any other length
    // becomes the uniform week (1/168 each).
    Baseline(std::vector<double> week, platform::TimeZone timeZone);

    // The hour-of-week shares of the events with from <= ts < to that pass the filter;
    // the uniform week when their log units add up to 0 or less.
    static Baseline learn(std::span<const UsageEvent> events, const CategoryWeights& weights,
                          const platform::TimeZone& timeZone, std::optional<Date> from, std::optional<Date> to,
                          OpusOnly opusOnly, std::optional<ModelBucket> bucket);
    // The same over a timeline of the pass.
    static Baseline learn(const EventTimeline& events, const platform::TimeZone& timeZone, std::optional<Date> from,
                          std::optional<Date> to, OpusOnly opusOnly, std::optional<ModelBucket> bucket);

    // Expected share of the window burned per second at `at`: 1/18000 for the session
    // window; for the weekly windows the mean share of the hour of `at` and its two
    // neighbours (wrapping around the week), per 3,600 s.
    double rate(Date at, WindowKind window) const;

    // Expected share spent from windowStart to now, 0 to 1. Session window: elapsed / 18000.
    // Weekly: 3,600-s steps from windowStart, each weighted by the hour it begins in.
    double expectedElapsedShare(Date windowStart, Date now, WindowKind window) const;

    // The running expected share from (windowStart, 0) in steps of `step` seconds, the last
    // ending at windowEnd, each value clamped to 0...1. Empty unless windowEnd > windowStart
    // and step > 0.
    std::vector<SeriesPoint> cumulativeShareCurve(Date windowStart, Date windowEnd, double step) const;

    bool operator==(const Baseline&) const = default;

private:
    double shareAt(int hourOfWeek) const;
};

namespace BurnRate {

// Log units per second over [now - windowSeconds, now], both ends included. The caller
// passes windowSeconds > 0.
double recent(std::span<const UsageEvent> events, const CategoryWeights& weights, Date now, double windowSeconds);
double recent(const EventTimeline& events, Date now, double windowSeconds);

} // namespace BurnRate

} // namespace brimwell
