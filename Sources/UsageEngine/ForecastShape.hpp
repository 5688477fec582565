#pragma once

#include "Platform/Date.hpp"
#include "UsageEngine/Baseline.hpp"
#include "UsageModel/SeriesPoint.hpp"
#include "UsageModel/WeeklyNorm.hpp"

#include <optional>
#include <vector>

namespace brimwell {

// The single-shape forecast of a weekly window: the baseline's cumulative share over the
// window, stretched over the typical total and scaled by this window's intensity. Its
// operations are pure and never throw.
struct ForecastShape {
    std::vector<SeriesPoint> cumulativeShare; // 0 at the window start, hourly, last at the window end
    double typicalTotal = 0;                  // norm total x calibration scale
    double intensity = 1;                     // pace against typical, after shrinkage
    double rawIntensity = 1;                  // the same before shrinkage
    double coneHigh = 1.1;
    double coneLow = 0.74;
    bool isMeaningful = false;                // the intensity is used without shrinkage

    // The shape, or nothing when the typical total (rawTypicalTotal x scale) or the typical
    // use so far is at most 1e-9, or the window is empty. actualCumulative (fractions, time
    // order) weighs recent steps more when recencyHalfLife > 0; a shrinkage above 0 pulls
    // the intensity toward 1 until the whole typical share has elapsed (0 or less: only
    // until 5 % has).
    static std::optional<ForecastShape> make(const Baseline& baseline, const WeeklyNorm& norm, double scale,
                                             Date windowStart, Date windowEnd, Date now, double usedNow,
                                             const std::optional<std::vector<SeriesPoint>>& actualCumulative,
                                             std::optional<double> recencyHalfLife, double shrinkage);

    // The value of a cumulative curve at t: 0 for an empty curve, the end values outside
    // it, linear in time between the two points around t.
    static double share(const std::vector<SeriesPoint>& curve, Date t);
    double share(Date t) const { return share(cumulativeShare, t); }

    // usedNow + k x typicalTotal x max(share(at) - sNow, 0), with k the shape's intensity
    // when absent.
    double projected(double usedNow, double sNow, Date at, std::optional<double> k = std::nullopt) const;

    // The first time, not before `after`, at which the projection reaches `level`; `after`
    // itself when usedNow is already there; nothing when it is not reached by the window end.
    std::optional<Date> crossing(double usedNow, double sNow, double level, Date after,
                                 std::optional<double> k = std::nullopt) const;

    bool operator==(const ForecastShape&) const = default;
};

} // namespace brimwell
