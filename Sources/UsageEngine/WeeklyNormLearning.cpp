/*
 * Learns the norm of a window by walking back from windowStart through up to `lookback` earlier
 * windows of equal span, summing the filtered use in each, then taking the median of the nonzero
 * totals and a cone of high and low multipliers around it. The span overload only wraps its events
 * in an EventTimeline and delegates. median sorts a copy of its input; cone blends fixed defaults
 * toward the observed extremes as the sample count grows.
 */
#include "UsageEngine/WeeklyNormLearning.hpp"

#include "UsageEngine/WalkLimits.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace brimwell::WeeklyNormLearning {

WeeklyNorm learn(std::span<const UsageEvent> events, const CategoryWeights& weights, Date windowStart, double span,
                 Date now, int lookback, OpusOnly opusOnly, std::optional<ModelBucket> bucket,
                 std::optional<Date> earliestEvent) {
    return learn(EventTimeline(events, weights), windowStart, span, now, lookback, opusOnly, bucket, earliestEvent);
}

WeeklyNorm learn(const EventTimeline& events, Date windowStart, double span, Date now, int lookback,
                 OpusOnly opusOnly, std::optional<ModelBucket> bucket, std::optional<Date> earliestEvent) {
    // A span of 0, below 0 or NaN fails `span > 0`, so no window could be measured.
    if (!(span > 0) || lookback < 1) return WeeklyNorm::empty();
    EventFilter filter{opusOnly, bucket};
    std::vector<double> samples;
    // A huge lookback over a tiny span would otherwise walk for ever through empty windows.
    int windows = static_cast<int>(std::min<std::int64_t>(lookback, WalkLimits::maxDailySteps));
    for (int i = 1; i <= windows; ++i) {
        // Window i covers [windowStart - i*span, windowStart - (i-1)*span); with a span of 604,800
        // s, i = 1 is the week just before windowStart.
        Date start = windowStart - static_cast<double>(i) * span;
        Date end = windowStart - static_cast<double>(i - 1) * span;
        if (earliestEvent && start < *earliestEvent) break;
        // No older window can hold use once this one ends before the first event.
        if (!events.earliest() || !(end > *events.earliest())) break;
        // A window not yet closed would give a partial total, so it is skipped, but older windows
        // are still visited.
        if (end > now) continue;
        double sum = events.sumIn(start, end, filter);
        // Idle windows add no sample, so they cannot pull the median down to 0.
        if (sum > 0) samples.push_back(sum);
    }
    if (!samples.empty()) {
        double typical = median(samples);
        auto [high, low] = cone(samples, typical);
        WeeklyNorm::Basis basis = samples.size() >= 3   ? WeeklyNorm::Basis::median
                                  : samples.size() == 2 ? WeeklyNorm::Basis::mean
                                                        : WeeklyNorm::Basis::single;
        return WeeklyNorm{typical, std::move(samples), basis, high, low};
    }
    double soFar = events.sumIn(windowStart, now, filter);
    // Same default cone as cone() returns for too few samples.
    if (soFar > 0) return WeeklyNorm{soFar, {}, WeeklyNorm::Basis::currentPace, 1.1, 0.74};
    return WeeklyNorm::empty();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    // NaN sorts last so that the order stays strict and weak.
    std::sort(values.begin(), values.end(),
              [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
    std::size_t n = values.size();
    // Example: {3, 1, 2} sorts to 1, 2, 3 and gives 2; {1, 2, 3, 4} gives (2 + 3) / 2 = 2.5.
    if (n % 2 == 1) return values[n / 2];
    return (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

std::pair<double, double> cone(const std::vector<double>& samples, double typical) {
    if (samples.size() < 2 || !(typical > 0)) return {1.1, 0.74};
    // Weight on the observed extremes: 2 samples give 0.5, 3 or more give 1, so the defaults then
    // drop out.
    double w = std::min(static_cast<double>(samples.size() - 1) * 0.5, 1.0);
    auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
    // Example: samples {80, 120}, typical 100, w 0.5: high = 0.55 + 0.6 = 1.15, low = 0.37 + 0.4 =
    // 0.77.
    double high = std::clamp((1 - w) * 1.1 + w * (*hi / typical), 1.05, 2.5);
    double low = std::clamp((1 - w) * 0.74 + w * (*lo / typical), 0.3, 0.95);
    return {high, low};
}

} // namespace brimwell::WeeklyNormLearning
