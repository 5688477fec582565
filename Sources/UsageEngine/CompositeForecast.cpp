/*
 * Forecasts a weekly window as the sum of separate forecasts, one per model bucket. make learns,
 * for each bucket, a baseline from the four window lengths before windowStart and a weekly norm
 * from earlier windows. It also measures the bucket's scaled use so far and its hourly cumulative
 * curve, then feeds all of these to ForecastShape::make. A bucket without a shape is left out. The
 * accessors sum or weight the components. crossing steps along the first component's
 * cumulative-share points, summing projected at each one, and interpolates where the total meets
 * the level.
 */
#include "UsageEngine/CompositeForecast.hpp"

#include "UsageEngine/Baseline.hpp"
#include "UsageEngine/Rollups.hpp"
#include "UsageEngine/WeeklyNormLearning.hpp"

#include <algorithm>

namespace brimwell {

namespace {

// kFloor is the least typical total that still weights intensities. kStepFloor treats a smaller
// rise between grid points as flat, to avoid dividing by it.
constexpr double kFloor = 1e-9;
constexpr double kStepFloor = 1e-12;

double edgeMultiplier(const ForecastShape& shape, CompositeForecast::Edge edge) {
    switch (edge) {
    case CompositeForecast::Edge::likely: return 1;
    case CompositeForecast::Edge::high: return shape.coneHigh;
    // Low leaves the switch so that every path returns a value: coneLow.
    case CompositeForecast::Edge::low: break;
    }
    return shape.coneLow;
}

} // namespace

std::optional<CompositeForecast> CompositeForecast::make(std::span<const UsageEvent> events,
                                                         const CategoryWeights& weights,
                                                         const platform::TimeZone& timeZone, Date windowStart,
                                                         Date windowEnd, Date now, double scale,
                                                         std::optional<Date> earliestEvent,
                                                         std::optional<double> recencyHalfLife, double shrinkage) {
    return make(EventTimeline(events, weights), timeZone, windowStart, windowEnd, now, scale, earliestEvent,
                recencyHalfLife, shrinkage);
}

std::optional<CompositeForecast> CompositeForecast::make(const EventTimeline& events,
                                                         const platform::TimeZone& timeZone, Date windowStart,
                                                         Date windowEnd, Date now, double scale,
                                                         std::optional<Date> earliestEvent,
                                                         std::optional<double> recencyHalfLife, double shrinkage) {
    double length = windowEnd - windowStart;
    // The negated test also rejects a NaN length.
    if (!(length > 0)) return std::nullopt;
    CompositeForecast result;
    for (ModelBucket b : allCases<ModelBucket>()) {
        Baseline baseline =
            Baseline::learn(events, timeZone, windowStart - 4.0 * length, windowStart, OpusOnly::no, b);
        WeeklyNorm norm =
            WeeklyNormLearning::learn(events, windowStart, length, now, 4, OpusOnly::no, b, earliestEvent);
        double usedNow = scale * events.sumIn(windowStart, now, EventFilter{OpusOnly::no, b});
        auto actual = Rollups::hourlyCumulative(events, windowStart, now, scale, b);
        auto shape = ForecastShape::make(baseline, norm, scale, windowStart, windowEnd, now, usedNow, actual,
                                         recencyHalfLife, shrinkage);
        if (!shape) continue;
        // The share at now is stored once; projected measures only the share still to come past
        // it.
        double sNow = shape->share(now);
        result.components.push_back({b, std::move(*shape), usedNow, sNow});
    }
    // Returning nothing here keeps a made forecast's component list non-empty.
    if (result.components.empty()) return std::nullopt;
    return result;
}

double CompositeForecast::usedNow() const {
    double sum = 0;
    for (const auto& c : components) sum += c.usedNow;
    return sum;
}

double CompositeForecast::typicalTotal() const {
    double sum = 0;
    for (const auto& c : components) sum += c.shape.typicalTotal;
    return sum;
}

double CompositeForecast::expectedSoFar() const {
    double sum = 0;
    for (const auto& c : components) sum += c.shape.typicalTotal * c.sNow;
    return sum;
}

double CompositeForecast::intensity() const {
    double total = typicalTotal();
    if (!(total > kFloor)) return 1;
    double weighted = 0;
    for (const auto& c : components) weighted += c.shape.intensity * c.shape.typicalTotal;
    // Intensities 2 and 1 with typical totals 0.3 and 0.1 give (0.6 + 0.1) / 0.4 = 1.75.
    return weighted / total;
}

bool CompositeForecast::isMeaningful() const {
    const Component* largest = nullptr;
    for (const auto& c : components)
        if (!largest || c.shape.typicalTotal > largest->shape.typicalTotal) largest = &c;
    return largest && largest->shape.isMeaningful;
}

double CompositeForecast::projected(Date at, Edge edge, double kFactor) const {
    double sum = 0;
    for (const auto& c : components) {
        double m = edgeMultiplier(c.shape, edge);
        sum += c.usedNow +
               c.shape.typicalTotal * (kFactor * c.shape.intensity * m) * std::max(c.shape.share(at) - c.sNow, 0.0);
    }
    return sum;
}

std::optional<Date> CompositeForecast::crossing(double level, Date after, Edge edge, double kFactor) const {
    double p0 = projected(after, edge, kFactor);
    // A level already met at `after` is crossed at once.
    if (level <= p0) return after;
    if (components.empty()) return std::nullopt;
    Date prevT = after;
    double prevP = p0;
    // Only the first component's time grid is walked; every component is evaluated at those times
    // through its own share.
    for (const SeriesPoint& point : components.front().shape.cumulativeShare) {
        if (!(point.t > after)) continue;
        double p = projected(point.t, edge, kFactor);
        if (level <= p) {
            if (p - prevP <= kStepFloor) return point.t;
            // Linear interpolation within the step. With 0.8 at prevT, 1.0 an hour later and level
            // 0.9, the crossing falls 1,800 s after prevT.
            return prevT + (level - prevP) / (p - prevP) * (point.t - prevT);
        }
        prevT = point.t;
        prevP = p;
    }
    // The grid ended below the level, so no crossing happens within the window.
    return std::nullopt;
}

} // namespace brimwell
