#pragma once

#include <optional>
#include <vector>

#include "UsageModel/JsonFwd.hpp"

#include "Platform/Date.hpp"
#include "UsageModel/SeriesPoint.hpp"
#include "UsageModel/SessionBar.hpp"
#include "UsageModel/WeeklyNorm.hpp"
#include "UsageModel/WhatIfSpace.hpp"

namespace brimwell {

// The data of the week chart for the weekly window. Every value is in the unit `scale`
// names; every curve is in increasing time order.
struct WeekSeries {
    Date windowStart;
    Date windowEnd;                       // the reset, or `now` when none is known
    Date now;                             // `actual` ends and the forecasts start here
    double usedNow = 0;
    std::vector<SeriesPoint> actual;      // windowStart .. now
    std::vector<SeriesPoint> baseline;    // a typical week across the window
    SeriesPoint coneLikelyEnd;            // likely landing at windowEnd
    SeriesPoint coneFastEnd;              // landing at the fast edge
    bool breaches = false;
    SeriesScale scale = SeriesScale::capFraction;
    bool boundaryEstimated = false;
    std::optional<double> limitLevel;     // 1 for capFraction, absent for typicalWeeks
    std::vector<SeriesPoint> forecastLikely;
    std::vector<SeriesPoint> forecastHigh;
    std::vector<SeriesPoint> forecastLow;
    std::optional<Date> crossing;         // when the window likely runs out
    WeeklyNorm norm;
    double intensity = 0;                 // 1 = a typical week
    bool intensityIsMeaningful = false;
    std::vector<SessionBar> sessions;
    double opusShare = 0;
    double outputShare = 0;
    std::optional<WhatIfSpace> whatIf;

    // Horizontal chart position of `date`, 0 at windowStart to 1 at windowEnd, clamped;
    // 0 for an empty or reversed window.
    double x(Date date) const;
    bool isCalibrated() const { return scale == SeriesScale::capFraction; }
    double projectedLanding() const { return coneLikelyEnd.used; }
    // The likely forecast with the rest of the week's use multiplied by `factor`.
    std::vector<SeriesPoint> ghost(double factor) const;
    // Where that ghost lands at windowEnd.
    double ghostLanding(double factor) const;
    // When that ghost reaches limitLevel, interpolated between forecast points; absent
    // without a limit or when it never gets there.
    std::optional<Date> ghostCrossing(double factor) const;

    bool operator==(const WeekSeries&) const = default;
};

void to_json(nlohmann::json& j, const WeekSeries& s);
void from_json(const nlohmann::json& j, WeekSeries& s);

} // namespace brimwell
