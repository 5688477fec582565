/*
 * Builds a single-shape forecast and answers questions about it. make scales the norm's typical
 * total, samples the baseline's cumulative share hourly over the window, and turns use so far into
 * an intensity. That intensity is optionally recency-weighted and then blended toward 1. share
 * interpolates any cumulative curve, and projected and crossing use it with the stored intensity
 * and typical total to give a future use or the time a level is reached.
 */
#include "UsageEngine/ForecastShape.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell {

namespace {

constexpr double kFloor = 1e-9;
constexpr double kStepFloor = 1e-12;
constexpr double kRamp = 0.05;

} // namespace

std::optional<ForecastShape> ForecastShape::make(const Baseline& baseline, const WeeklyNorm& norm, double scale,
                                                 Date windowStart, Date windowEnd, Date now, double usedNow,
                                                 const std::optional<std::vector<SeriesPoint>>& actualCumulative,
                                                 std::optional<double> recencyHalfLife, double shrinkage) {
    double typicalTotal = norm.rawTypicalTotal * scale;
    if (!(typicalTotal > kFloor)) return std::nullopt;
    if (!(windowEnd > windowStart)) return std::nullopt;
    std::vector<SeriesPoint> curve = baseline.cumulativeShareCurve(windowStart, windowEnd, 3600.0);
    // With fewer than two points the curve spans no interval to interpolate.
    if (curve.size() < 2) return std::nullopt;
    double sNow = share(curve, now);
    if (!(typicalTotal * sNow > kFloor)) return std::nullopt;

    // For example, usedNow 30 against typical 100 at sNow 0.25 gives a ratio of 1.2.
    double ratio = usedNow / (typicalTotal * sNow);
    if (recencyHalfLife && *recencyHalfLife > 0 && actualCumulative && actualCumulative->size() >= 2) {
        const auto& actual = *actualCumulative;
        double numerator = 0;
        double denominator = 0;
        for (std::size_t i = 1; i < actual.size(); ++i) {
            const SeriesPoint& a = actual[i - 1];
            const SeriesPoint& b = actual[i];
            double expected = typicalTotal * (share(curve, b.t) - share(curve, a.t));
            // A step ending one half-life before now weighs 1/e, and a step ending after now
            // weighs 1.
            double weight = std::exp(-std::max(now - b.t, 0.0) / *recencyHalfLife);
            numerator += (b.used - a.used) * weight;
            denominator += expected * weight;
        }
        if (denominator > kFloor) ratio = numerator / denominator;
    }

    double base = std::clamp(sNow, 0.0, 1.0);
    // At sNow 0.02 the ramp is 0.4, and it reaches 1 once 5 % of the typical share has elapsed.
    double ramp = std::min(base / kRamp, 1.0);
    // A shrinkage below 0 would make base^shrinkage at least 1, so it acts like 0: the
    // ramp alone decides.
    double w = shrinkage > 0 ? std::min(std::pow(base, shrinkage), ramp) : ramp;

    ForecastShape shape;
    shape.cumulativeShare = std::move(curve);
    shape.typicalTotal = typicalTotal;
    // Blends toward 1. For example, w 0.4 with ratio 2 gives 0.8 + 0.6 = 1.4.
    shape.intensity = ratio * w + (1 - w);
    shape.rawIntensity = ratio;
    shape.coneHigh = norm.coneHigh;
    shape.coneLow = norm.coneLow;
    // True only when w is 1: the ramp is full and, with shrinkage above 0, base^shrinkage is 1,
    // which needs base 1.
    shape.isMeaningful = w >= 1;
    return shape;
}

double ForecastShape::share(const std::vector<SeriesPoint>& curve, Date t) {
    if (curve.empty()) return 0;
    // A NaN t fails this test and gets the first value.
    if (!(t > curve.front().t)) return curve.front().used;
    if (!(t < curve.back().t)) return curve.back().used;
    // Here front.t < t < back.t, so `it` is neither the first point nor the end, and it - 1 is a
    // valid point.
    auto it = std::lower_bound(curve.begin(), curve.end(), t,
                               [](const SeriesPoint& p, Date x) { return p.t < x; });
    const SeriesPoint& b = *it;
    const SeriesPoint& a = *(it - 1);
    double span = b.t - a.t;
    // A zero-width step, or times that fail to compare, take the later point's value.
    if (!(span > 0)) return b.used;
    return a.used + (t - a.t) / span * (b.used - a.used);
}

double ForecastShape::projected(double usedNow, double sNow, Date at, std::optional<double> k) const {
    double factor = k.value_or(intensity);
    return usedNow + factor * typicalTotal * std::max(share(at) - sNow, 0.0);
}

std::optional<Date> ForecastShape::crossing(double usedNow, double sNow, double level, Date after,
                                            std::optional<double> k) const {
    double factor = k.value_or(intensity);
    // With no positive pace or typical total, or a level already reached, the answer is `after`
    // when the level is at or below usedNow and nothing otherwise.
    if (!(factor > 0) || !(typicalTotal > 0) || usedNow >= level) {
        if (level <= usedNow) return after;
        return std::nullopt;
    }
    if (cumulativeShare.empty()) return std::nullopt;
    // The share the curve must reach. For example, sNow 0.3, level 80, usedNow 50, factor 1.2 and
    // typical 100 give 0.3 + 30/120 = 0.55.
    double target = sNow + (level - usedNow) / (factor * typicalTotal);
    if (!(target <= cumulativeShare.back().used)) return std::nullopt;
    for (std::size_t i = 1; i < cumulativeShare.size(); ++i) {
        const SeriesPoint& a = cumulativeShare[i - 1];
        const SeriesPoint& b = cumulativeShare[i];
        // Skips segments that are still below the target or end at or before `after`.
        if (!(b.used >= target) || !(b.t > after)) continue;
        // Interpolates linearly inside the segment; a segment flatter than 1e-12 gives its end
        // time.
        Date at = b.used - a.used > kStepFloor
                      ? a.t + (target - a.used) / (b.used - a.used) * (b.t - a.t)
                      : b.t;
        return std::max(at, after);
    }
    return std::nullopt;
}

} // namespace brimwell
