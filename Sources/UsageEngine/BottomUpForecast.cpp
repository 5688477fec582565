#include "UsageEngine/BottomUpForecast.hpp"

#include "UsageEngine/LocalClock.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell {

namespace {

constexpr double kFloor = 1e-9;
constexpr double kStepFloor = 1e-12;
// The cone around a forecast that has only the pace so far to go on, as the weekly norm
// draws it when it has no earlier week.
constexpr double kPaceConeHigh = 1.1;
constexpr double kPaceConeLow = 0.74;
constexpr int kMaxRestDays = 9; // a window's rest spans at most 7 days and an hour, cut at midnights

// Whether the profile sampled no day of any weekday that [from, to) touches: about those
// days it knows nothing, not that they are idle.
bool knowsNothingOf(const WeekdayProfile& profile, Date from, Date to, const LocalClock& clock) {
    Date cursor = from;
    for (int day = 0; cursor < to; ++day) {
        if (day >= kMaxRestDays) return false;
        const auto weekday = static_cast<std::size_t>(std::clamp(clock.local(cursor).weekday - 1, 0, 6));
        if (weekday < profile.sampleCount.size() && profile.sampleCount[weekday] > 0) return false;
        const Date next = clock.nextDayStart(cursor);
        if (!(next > cursor)) return false;
        cursor = next;
    }
    return true;
}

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

    // With nothing learned about the days left (a short history), the profile would expect
    // no more use at all; the rest of the window follows its own pace so far instead.
    const bool paceSoFar = knowsNothingOf(profile, now, windowEnd, LocalClock(timeZone));
    const double pace = std::max(usedNow, 0.0) / std::max(now - windowStart, 1.0);

    auto path = [&](WeekdayProfile::Quantile q) {
        std::vector<SeriesPoint> out;
        std::vector<SeriesPoint> expectedCurve = profile.cumulative(now, windowEnd, q, timeZone);
        out.reserve(expectedCurve.size());
        const double cone = q == WeekdayProfile::Quantile::high  ? kPaceConeHigh
                            : q == WeekdayProfile::Quantile::low ? kPaceConeLow
                                                                  : 1.0;
        double running = 0;
        for (const SeriesPoint& p : expectedCurve) {
            double add = paceSoFar ? cone * pace * (p.t - now) : k * p.used;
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
