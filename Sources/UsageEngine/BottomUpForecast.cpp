#include "UsageEngine/BottomUpForecast.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell {

namespace {

constexpr double kFloor = 1e-9;
constexpr double kStepFloor = 1e-12;

} // namespace

std::optional<BottomUpForecast> BottomUpForecast::make(const WeekdayProfile& profile, double usedNow,
                                                       Date windowStart, Date windowEnd, Date now,
                                                       const platform::TimeZone& timeZone, double recencyWeight,
                                                       std::optional<double> sessionCapCost) {
    if (!(windowEnd > now) || !(windowStart < windowEnd)) return std::nullopt;
    double expected = profile.expectedBurn(windowStart, now, WeekdayProfile::Quantile::typical, timeZone);
    double intensity = expected > kFloor ? usedNow / expected : 1.0;
    double progress = (now - windowStart) / std::max(windowEnd - windowStart, 1.0);
    progress = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    double k = std::max(1 + (intensity - 1) * recencyWeight * progress, 0.0);

    auto path = [&](WeekdayProfile::Quantile q) {
        std::vector<SeriesPoint> out;
        std::vector<SeriesPoint> expectedCurve = profile.cumulative(now, windowEnd, q, timeZone);
        out.reserve(expectedCurve.size());
        double running = 0;
        for (const SeriesPoint& p : expectedCurve) {
            double add = k * p.used;
            if (sessionCapCost && *sessionCapCost > 0)
                add = std::min(add, *sessionCapCost * ((p.t - now) / 3600.0) / 5.0);
            add = std::max(add, running);
            running = add;
            out.push_back({p.t, usedNow + add});
        }
        return out;
    };

    BottomUpForecast forecast;
    forecast.usedNow = usedNow;
    forecast.now = now;
    forecast.curve = path(WeekdayProfile::Quantile::typical);
    forecast.high = path(WeekdayProfile::Quantile::high);
    forecast.low = path(WeekdayProfile::Quantile::low);
    forecast.intensity = intensity;
    forecast.isMeaningful = profile.isUsable();
    forecast.typicalWeekTotal = profile.typicalWeekTotal();
    return forecast;
}

double BottomUpForecast::value(const std::vector<SeriesPoint>& curve, Date t, double fallback) {
    if (curve.empty()) return fallback;
    if (!(t > curve.front().t)) return curve.front().used;
    if (!(t < curve.back().t)) return curve.back().used;
    auto it = std::lower_bound(curve.begin(), curve.end(), t,
                               [](const SeriesPoint& p, Date x) { return p.t < x; });
    const SeriesPoint& p = *it;
    const SeriesPoint& q = *(it - 1);
    double span = p.t - q.t;
    if (!(span > 0)) return p.used;
    return q.used + (t - q.t) / span * (p.used - q.used);
}

double BottomUpForecast::projected(Date at, double kFactor) const {
    return usedNow + kFactor * (value(curve, at, usedNow) - usedNow);
}

double BottomUpForecast::landing() const {
    return curve.empty() ? usedNow : curve.back().used;
}

std::optional<Date> BottomUpForecast::crossing(double level, Date after, double kFactor) const {
    return crossing(curve, usedNow, level, after, kFactor);
}

std::optional<Date> BottomUpForecast::crossing(const std::vector<SeriesPoint>& curve, double usedNow, double level,
                                               Date after, double kFactor) {
    const SeriesPoint* previous = nullptr;
    double u = 0;
    for (const SeriesPoint& point : curve) {
        if (point.t < after) continue;
        double v = usedNow + kFactor * (point.used - usedNow);
        if (!(v >= level)) {
            // A value that is not a number neither reaches the level nor anchors a step.
            if (v < level) {
                previous = &point;
                u = v;
            }
            continue;
        }
        if (!previous) return point.t;
        if (v - u <= kStepFloor) return point.t;
        return previous->t + (level - u) / (v - u) * (point.t - previous->t);
    }
    return std::nullopt;
}

} // namespace brimwell
