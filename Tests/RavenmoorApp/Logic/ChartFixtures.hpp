#pragma once

#include "Platform/TimeZone.hpp"
#include "UsageModel/WeekSeries.hpp"

namespace brimwell::testing {

// Monday 2026-03-02 09:00 UTC.
inline constexpr double kMonday9 = 1772442000.0;
inline constexpr double kHour = 3600.0;
inline constexpr double kWeek = 604800.0;

inline Date at(double hoursFromStart) { return Date::since1970(kMonday9 + hoursFromStart * kHour); }
inline Date atDay(double daysFromStart) { return at(daysFromStart * 24); }

inline platform::TimeZone utc() { return platform::TimeZone::utc(); }

inline SessionBar bar(double startHour, double endHour, double fill, std::map<ModelClass, double> mix,
                      SessionCapBasis basis = SessionCapBasis::liveGauge, bool current = false) {
    SessionBar b;
    b.start = at(startHour);
    b.end = at(endHour);
    b.fillFraction = fill;
    b.weeklyCost = fill * 0.1;
    b.byModelClass = std::move(mix);
    b.capBasis = basis;
    b.isCurrent = current;
    return b;
}

// A capped week from Monday 09:00 to the next Monday 09:00, now at hour 84 (half way), used
// 0.5, a likely forecast landing at `landing` with a cone of +-0.1, a median norm and one
// session.
inline WeekSeries capWeek(double landing = 0.9) {
    WeekSeries s;
    s.windowStart = at(0);
    s.windowEnd = at(168);
    s.now = at(84);
    s.usedNow = 0.5;
    s.actual = {{at(0), 0}, {at(42), 0.2}, {at(84), 0.5}};
    s.baseline = {{at(0), 0}, {at(84), 0.45}, {at(168), 0.9}};
    s.forecastLikely = {{at(84), 0.5}, {at(126), 0.5 + (landing - 0.5) / 2}, {at(168), landing}};
    s.forecastHigh = {{at(84), 0.5}, {at(168), landing + 0.1}};
    s.forecastLow = {{at(84), 0.5}, {at(168), landing - 0.1}};
    s.coneLikelyEnd = {at(168), landing};
    s.scale = SeriesScale::capFraction;
    s.limitLevel = 1.0;
    s.norm.basis = WeeklyNorm::Basis::median;
    s.intensity = 1.1;
    s.intensityIsMeaningful = true;
    s.sessions = {bar(10, 15, 0.6, {{ModelClass::opus, 0.7}, {ModelClass::sonnet, 0.3}})};
    return s;
}

// The popover's compact week: capped, three and a half days in, used 0.4, landing 0.8 with
// the high edge ending at 0.9. The high edge starts before now, where the mini chart drops it.
inline WeekSeries miniWeek() {
    WeekSeries s;
    s.windowStart = atDay(0);
    s.windowEnd = atDay(7);
    s.now = atDay(3.5);
    s.usedNow = 0.4;
    s.actual = {{atDay(0), 0}, {atDay(2), 0.2}, {atDay(3.5), 0.4}};
    s.forecastLikely = {{atDay(3.5), 0.4}, {atDay(5), 0.6}, {atDay(7), 0.8}};
    s.forecastHigh = {{atDay(2), 0.3}, {atDay(5), 0.65}, {atDay(7), 0.9}};
    s.forecastLow = {{atDay(5), 0.55}, {atDay(7), 0.7}};
    s.coneLikelyEnd = {atDay(7), 0.8};
    s.scale = SeriesScale::capFraction;
    s.limitLevel = 1.0;
    return s;
}

} // namespace brimwell::testing
