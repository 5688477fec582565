/*
 * Builds the calm variant of a sample week: forecast curves and cone ends are pulled toward
 * current use, and the breach flag and crossing are cleared.
 */
#include "RavenmoorApp/Logic/Screenshots.hpp"

namespace brimwell {

UsageSnapshot Screenshots::comfortable(UsageSnapshot snapshot) {
    if (!snapshot.weekSeries) {
        return snapshot;
    }
    WeekSeries& series = *snapshot.weekSeries;
    const double u = series.usedNow;
    // Each value keeps calmFactor of its distance from usedNow; with usedNow 0.4, a point at 0.9
    // becomes 0.4 + 0.22 × 0.5 = 0.51.
    const auto calm = [u](double value) { return u + calmFactor * (value - u); };
    for (auto* curve : {&series.forecastLikely, &series.forecastHigh, &series.forecastLow}) {
        for (auto& point : *curve) {
            point.used = calm(point.used);
        }
    }
    series.coneLikelyEnd.used = calm(series.coneLikelyEnd.used);
    series.coneFastEnd.used = calm(series.coneFastEnd.used);
    series.breaches = false;
    series.crossing.reset();
    return snapshot;
}

} // namespace brimwell
