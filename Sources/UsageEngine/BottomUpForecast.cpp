#include "UsageEngine/BottomUpForecast.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace brimwell {

namespace {

constexpr double kFloor = 1e-9;
constexpr double kStepFloor = 1e-12;
// The cone around a forecast that has only the pace so far to go on, as the weekly norm
// draws it when it has no earlier week.
constexpr double kPaceConeHigh = 1.1;
constexpr double kPaceConeLow = 0.74;
// Less of a typical day's hours than one clock hour's worth behind the window: its use fell
// in hours the profile saw next to no use in, and the pace is taken per clock hour instead.
constexpr double kLeastDayShare = 1.0 / 24;
constexpr double kLeastPaceDays = 1.0;

// The profile's hour shares with the level of each weekday `counts` (Sunday first) at 1 and
// of the others at 0: its expected burn is a number of typical days' worth of hours.
WeekdayProfile dayCounter(const WeekdayProfile& profile, const std::array<bool, 7>& counts) {
    WeekdayProfile out = profile;
    out.dayLevel.assign(7, 0.0);
    for (std::size_t d = 0; d < 7; ++d)
        if (counts[d]) out.dayLevel[d] = 1.0;
    out.dayLow = out.dayHigh = out.dayLevel;
    return out;
}

} // namespace

std::optional<BottomUpForecast> BottomUpForecast::make(const WeekdayProfile& profile, double usedNow,
                                                       Date windowStart, Date windowEnd, Date now,
                                                       const platform::TimeZone& timeZone, double recencyWeight,
                                                       std::optional<double> sessionCapCost,
                                                       std::optional<Date> firstTurn) {
    if (!(windowEnd > now) || !(windowStart < windowEnd)) return std::nullopt;
    double expected = profile.expectedBurn(windowStart, now, WeekdayProfile::Quantile::typical, timeZone);
    double intensity = expected > kFloor ? usedNow / expected : 1.0;
    double progress = (now - windowStart) / std::max(windowEnd - windowStart, 1.0);
    progress = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    double k = std::max(1 + (intensity - 1) * recencyWeight * progress, 0.0);

    // Where the profile knows nothing it would expect no use at all: on the weekdays a short
    // history never reached (in a first week every day ahead but the reset's), and everywhere
    // when its typical week holds nothing while this window has used a share (a return after
    // idle weeks, a first use of Opus). There the window follows its own pace so far instead,
    // counted in the hours of the day the user works in, so nights are not paced like days;
    // wherever the profile has learned a rhythm, idle days included, it keeps its say.
    const bool profileSilent = profile.typicalWeekTotal() <= kFloor && usedNow > kFloor;
    std::array<bool, 7> unknown{};
    bool anyUnknown = false;
    for (std::size_t d = 0; d < 7; ++d) {
        unknown[d] = profileSilent || (d < profile.sampleCount.size() && profile.sampleCount[d] == 0);
        anyUnknown = anyUnknown || unknown[d];
    }
    std::vector<SeriesPoint> unknownDays; // typical days' worth of unknown hours from now on
    double pace = 0;                      // used share per typical day's worth of hours
    if (anyUnknown) {
        // The window's hours before its first turn in these logs saw no use here and are no
        // part of the pace. Use elsewhere before that turn can only make the pace faster than
        // the true one, so the forecast warns early rather than late.
        const Date paceFrom = firstTurn && *firstTurn > windowStart ? std::min(*firstTurn, now) : windowStart;
        WeekdayProfile everyDay = dayCounter(profile, {true, true, true, true, true, true, true});
        double elapsedDays = everyDay.expectedBurn(paceFrom, now, WeekdayProfile::Quantile::typical, timeZone);
        if (elapsedDays < kLeastDayShare) {
            everyDay.hourShare.assign(24, 1.0 / 24);
            elapsedDays = everyDay.expectedBurn(paceFrom, now, WeekdayProfile::Quantile::typical, timeZone);
        }
        // Counted against a day at least: on a window's first day a few turns are no pace yet,
        // and stretched over the days ahead they would lock the user out within hours.
        pace = std::max(usedNow, 0.0) / std::max(elapsedDays, kLeastPaceDays);
        WeekdayProfile unknownOnly = dayCounter(everyDay, unknown);
        unknownDays = unknownOnly.cumulative(now, windowEnd, WeekdayProfile::Quantile::typical, timeZone);
    }
    const double profileWeight = profileSilent ? 0.0 : k;

    auto path = [&](WeekdayProfile::Quantile q) {
        std::vector<SeriesPoint> out;
        std::vector<SeriesPoint> expectedCurve = profile.cumulative(now, windowEnd, q, timeZone);
        out.reserve(expectedCurve.size());
        const double cone = q == WeekdayProfile::Quantile::high  ? kPaceConeHigh
                            : q == WeekdayProfile::Quantile::low ? kPaceConeLow
                                                                  : 1.0;
        double running = 0;
        for (std::size_t i = 0; i < expectedCurve.size(); ++i) {
            const SeriesPoint& p = expectedCurve[i];
            double add = profileWeight * p.used;
            if (i < unknownDays.size()) add += cone * pace * unknownDays[i].used;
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

void BottomUpForecast::holdAtUsed() {
    for (auto* path : {&curve, &high, &low})
        for (SeriesPoint& p : *path) p.used = usedNow;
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
