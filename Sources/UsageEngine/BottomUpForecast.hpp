#pragma once

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"
#include "UsageEngine/WeekdayProfile.hpp"
#include "UsageModel/SeriesPoint.hpp"

#include <optional>
#include <vector>

namespace brimwell {

// The forecast of the rest of a weekly window from the user's weekday profile: typical,
// busy and quiet paths from now to the window's end, scaled by the pace seen so far. Its
// operations are pure and never throw.
struct BottomUpForecast {
    double usedNow = 0;
    Date now;
    std::vector<SeriesPoint> curve; // typical path: (now, usedNow), hourly, last at the window end
    std::vector<SeriesPoint> high;  // on busy (75th percentile) days
    std::vector<SeriesPoint> low;   // on quiet (25th percentile) days
    double intensity = 1;           // usedNow / the profile's expected use so far
    bool isMeaningful = false;      // the profile is usable
    double typicalWeekTotal = 0;

    // Nothing unless windowStart < windowEnd and now < windowEnd. recencyWeight says how far
    // the pace so far scales the future by the window's end; a sessionCapCost above 0 caps
    // the rise at one session's cost per five hours ahead. Over the days of weekdays the
    // profile sampled no day of, and over the whole rest when its typical week holds nothing
    // while usedNow is above 0, the paths follow the pace so far instead: usedNow per day's
    // worth of the profile's hour shares elapsed since the later of windowStart and firstTurn
    // (the window's first turn in the logs, when known), per clock hour when under an hour's
    // worth has elapsed, counted against a day at least, spread by those shares, high and low
    // at 1.1 and 0.74 times it.
    static std::optional<BottomUpForecast> make(const WeekdayProfile& profile, double usedNow, Date windowStart,
                                                Date windowEnd, Date now, const platform::TimeZone& timeZone,
                                                double recencyWeight, std::optional<double> sessionCapCost,
                                                std::optional<Date> firstTurn = std::nullopt);

    // Holds every path at usedNow (each point keeps its time): a window at its limit uses no
    // more before its reset, so it lands where it stands.
    void holdAtUsed();

    // The value of a time-ordered curve at t: `fallback` when empty, the end values outside
    // it, linear between the two points around t.
    static double value(const std::vector<SeriesPoint>& curve, Date t, double fallback);

    // The typical curve at `at`, its rise over usedNow multiplied by kFactor.
    double projected(Date at, double kFactor) const;
    double projectedHigh(Date at) const { return value(high, at, usedNow); }
    double projectedLow(Date at) const { return value(low, at, usedNow); }
    // The typical curve's last value; usedNow when it is empty.
    double landing() const;

    // The first time at or after `after` at which the typical curve, its rise scaled by
    // kFactor, reaches `level`; interpolated from the previous walked point.
    std::optional<Date> crossing(double level, Date after, double kFactor) const;

    // The same walk over any curve that starts from usedNow.
    static std::optional<Date> crossing(const std::vector<SeriesPoint>& curve, double usedNow, double level,
                                        Date after, double kFactor);

    bool operator==(const BottomUpForecast&) const = default;
};

} // namespace brimwell
