/*
 * Turns one usage window's state into a Projection: the likely and earliest moments the used
 * fraction reaches the limit of 1.0, the fraction expected at reset, and whether the likely
 * crossing comes first. project hands the first forecast it is given to one of four builders. Each
 * builder searches crossings after now, and each decides the breach flag through breachesBefore;
 * the linear builder adds its own gate on top.
 */
#include "UsageEngine/ProjectionEngine.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell::ProjectionEngine {

namespace {

constexpr double kLimit = 1.0;
constexpr double kRateFloor = 1e-12;
constexpr double kHorizon = 400.0 * 86'400.0;

// A breach needs both dates, so with no reset time or no crossing nothing is flagged. A crossing
// exactly at the reset does not count.
bool breachesBefore(std::optional<Date> likely, std::optional<Date> resetsAt) {
    return likely && resetsAt && *likely < *resetsAt;
}

Projection projectBottomUp(WindowKind window, Date now, std::optional<Date> resetsAt, const BottomUpForecast& f) {
    std::optional<Date> likely = f.crossing(kLimit, now, 1.0);
    // The earliest edge comes from the high curve. When that curve never reaches the limit, the
    // likely crossing stands in, so earliest is present whenever likely is.
    std::optional<Date> earliest = BottomUpForecast::crossing(f.high, f.usedNow, kLimit, now, 1.0);
    if (!earliest) earliest = likely;
    double end = resetsAt ? BottomUpForecast::value(f.curve, *resetsAt, f.usedNow) : f.usedNow;
    return Projection{window, earliest, likely, end, breachesBefore(likely, resetsAt)};
}

Projection projectComposite(WindowKind window, Date now, std::optional<Date> resetsAt,
                            const CompositeForecast& composite) {
    // With no components there is nothing to forecast: no crossings, an end of 0 and no breach. A
    // missing high-edge crossing is not filled from likely here.
    if (composite.components.empty()) return Projection{window, std::nullopt, std::nullopt, 0, false};
    using Edge = CompositeForecast::Edge;
    std::optional<Date> likely = composite.crossing(kLimit, now, Edge::likely, 1.0);
    std::optional<Date> earliest = composite.crossing(kLimit, now, Edge::high, 1.0);
    double end = resetsAt ? composite.projected(*resetsAt, Edge::likely, 1.0) : composite.usedNow();
    return Projection{window, earliest, likely, end, breachesBefore(likely, resetsAt)};
}

Projection projectShaped(WindowKind window, double used, Date now, std::optional<Date> resetsAt,
                         const ForecastShape& shape, double sNow) {
    std::optional<Date> likely = shape.crossing(used, sNow, kLimit, now, shape.intensity);
    std::optional<Date> earliest = shape.crossing(used, sNow, kLimit, now, shape.intensity * shape.coneHigh);
    double end = resetsAt ? shape.projected(used, sNow, *resetsAt, shape.intensity) : used;
    return Projection{window, earliest, likely, end, breachesBefore(likely, resetsAt)};
}

std::optional<Date> within(Date now, double seconds) {
    // A NaN or infinite time, or one at or past the 400-day horizon, gives no date rather than one
    // far in the future.
    if (!std::isfinite(seconds) || !(seconds < kHorizon)) return std::nullopt;
    return now + seconds;
}

Projection projectLinear(WindowKind window, double used, Date now, std::optional<Date> resetsAt, double recentRate,
                         double baselineRate, double fastRate, double elapsedFraction) {
    // Recent and baseline weigh equally. A NaN blend, or one at or below zero, falls to the floor
    // so the divisions below stay finite. Example: 2e-5 and 1e-5 per second blend to 1.5e-5; with
    // 0.4 left, likely lands 26,667 s out.
    double blend = 0.5 * recentRate + 0.5 * baselineRate;
    double rate = std::isnan(blend) ? kRateFloor : std::max(blend, kRateFloor);
    // The fast edge is never slower than the blend, so earliest never comes after likely.
    double fast = std::isnan(fastRate) ? rate : std::max(fastRate, rate);
    double remaining = std::max(1 - used, 0.0);
    std::optional<Date> likely;
    std::optional<Date> earliest;
    if (remaining <= 0) {
        likely = now;
        earliest = now;
    } else {
        likely = within(now, remaining / rate);
        earliest = within(now, remaining / fast);
    }
    double end = resetsAt ? used + rate * (*resetsAt - now) : used;
    // The gates keep a noisy early rate from raising an alarm; a window already at its limit
    // has no rate to be wrong about, however early it got there.
    bool breach = breachesBefore(likely, resetsAt) && (remaining <= 0 || (used >= 0.1 && elapsedFraction >= 0.05));
    return Projection{window, earliest, likely, end, breach};
}

} // namespace

// Order decides: bottom-up wins even when composite or shape is also given, and the linear blend
// runs only when all three are absent.
Projection project(WindowKind window, double used, Date now, std::optional<Date> resetsAt, double recentRate,
                   double baselineRate, double fastRate, const std::optional<ForecastShape>& shape,
                   double shareNow, const std::optional<CompositeForecast>& composite, double elapsedFraction,
                   const std::optional<BottomUpForecast>& bottomUp) {
    if (bottomUp) return projectBottomUp(window, now, resetsAt, *bottomUp);
    if (composite) return projectComposite(window, now, resetsAt, *composite);
    if (shape) return projectShaped(window, used, now, resetsAt, *shape, shareNow);
    return projectLinear(window, used, now, resetsAt, recentRate, baselineRate, fastRate, elapsedFraction);
}

} // namespace brimwell::ProjectionEngine
