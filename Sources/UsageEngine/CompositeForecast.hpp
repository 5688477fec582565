#pragma once

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"
#include "UsageEngine/EventTimeline.hpp"
#include "UsageEngine/ForecastShape.hpp"
#include "UsageModel/CategoryWeights.hpp"
#include "UsageModel/ModelClass.hpp"
#include "UsageModel/UsageEvent.hpp"

#include <optional>
#include <span>
#include <vector>

namespace brimwell {

// A weekly window forecast as the sum of one shape per model bucket, each learned from that
// bucket's events alone (its own baseline, norm, use so far and intensity). Its operations
// are pure and never throw.
struct CompositeForecast {
    struct Component {
        ModelBucket bucket = ModelBucket::opusClass;
        ForecastShape shape;     // typicalTotal is a fraction of the whole window's cap
        double usedNow = 0;      // this bucket's use so far, log units x scale
        double sNow = 0;         // the shape's share at now

        bool operator==(const Component&) const = default;
    };

    enum class Edge { likely, high, low };

    std::vector<Component> components; // in bucket order; never empty when made

    // The per-bucket forecast of [windowStart, windowEnd), or nothing when the window is
    // empty or no bucket yields a shape. Each bucket learns its baseline from the four
    // window lengths before windowStart and its norm from four earlier windows.
    static std::optional<CompositeForecast> make(std::span<const UsageEvent> events, const CategoryWeights& weights,
                                                 const platform::TimeZone& timeZone, Date windowStart,
                                                 Date windowEnd, Date now, double scale,
                                                 std::optional<Date> earliestEvent,
                                                 std::optional<double> recencyHalfLife, double shrinkage);
    static std::optional<CompositeForecast> make(const EventTimeline& events, const platform::TimeZone& timeZone,
                                                 Date windowStart, Date windowEnd, Date now, double scale,
                                                 std::optional<Date> earliestEvent,
                                                 std::optional<double> recencyHalfLife, double shrinkage);

    double usedNow() const;
    double typicalTotal() const;
    // Typical use by now: the sum of typicalTotal x sNow.
    double expectedSoFar() const;
    // The components' intensities weighted by typical total; 1 when that total is <= 1e-9.
    double intensity() const;
    // isMeaningful of the component with the largest typical total (the first on a tie).
    bool isMeaningful() const;

    // The summed projection at t on an edge (intensity x 1, coneHigh or coneLow).
    double projected(Date at, Edge edge, double kFactor) const;

    // When the summed projection reaches `level`, walking the components' hourly grid after
    // `after`; `after` when it is already there; nothing when the window end is not enough.
    std::optional<Date> crossing(double level, Date after, Edge edge, double kFactor) const;

    bool operator==(const CompositeForecast&) const = default;
};

} // namespace brimwell
