/*
 * Maps dates onto the week chart's horizontal axis, scales the likely forecast into what-if ghost
 * curves, and gives WeekSeries its JSON form. The ghost methods share one rule: each point keeps
 * its time, and its rise above usedNow is multiplied by factor. A factor of 1 therefore reproduces
 * forecastLikely, and a factor of 0 flattens it at usedNow. ghostCrossing walks that scaled curve
 * against limitLevel.
 */
#include "UsageModel/WeekSeries.hpp"

#include "UsageModel/JsonForm.hpp"

namespace brimwell {

double WeekSeries::x(Date date) const {
    const TimeInterval span = windowEnd - windowStart;
    // A window with no positive length, or a NaN span, puts every date at 0 rather than dividing
    // by it.
    if (!(span > 0)) return 0;
    const double r = (date - windowStart) / span;
    // A NaN position draws at the left edge rather than nowhere.
    if (!(r > 0)) return 0;
    // The result is clamped to [0, 1]: a date 3.5 days into a 7-day window gives 0.5, one before
    // the start gives 0, and one after the end gives 1.
    return r < 1 ? r : 1;
}

std::vector<SeriesPoint> WeekSeries::ghost(double factor) const {
    std::vector<SeriesPoint> points;
    points.reserve(forecastLikely.size());
    for (const auto& p : forecastLikely)
        points.push_back({p.t, usedNow + factor * (p.used - usedNow)});
    return points;
}

double WeekSeries::ghostLanding(double factor) const {
    // Scales coneLikelyEnd rather than the last point of forecastLikely, using the same rule as
    // ghost.
    return usedNow + factor * (coneLikelyEnd.used - usedNow);
}

std::optional<Date> WeekSeries::ghostCrossing(double factor) const {
    // Without a limit level there is nothing to cross.
    if (!limitLevel) return std::nullopt;
    const double limit = *limitLevel;
    const SeriesPoint* previous = nullptr;
    double previousGhost = 0;
    for (const auto& p : forecastLikely) {
        const double g = usedNow + factor * (p.used - usedNow);
        if (g >= limit) {
            // When the first point already reaches the limit there is no earlier point to
            // interpolate from, so that point's own time is returned.
            if (!previous) return p.t;
            const double step = g - previousGhost;
            // Interpolates linearly between the two points: ghosts of 0.9 then 1.1 against a limit
            // of 1.0 cross halfway through the gap in time. A step of 1e-12 or less returns p.t
            // instead of dividing by almost nothing.
            if (step > 1e-12) return previous->t + (limit - previousGhost) / step * (p.t - previous->t);
            return p.t;
        }
        previous = &p;
        // Only points below the limit become previous, so the crossing lies between the last point
        // under the limit and the first point at or above it.
        previousGhost = g;
    }
    // Absent when no ghost point reaches the limit, which includes an empty forecast.
    return std::nullopt;
}

} // namespace brimwell

namespace brimwell {

using namespace jsonform;

void to_json(json& j, const WeekSeries& s) {
    j = {{"windowStart", dateToJson(s.windowStart)},
         {"windowEnd", dateToJson(s.windowEnd)},
         {"now", dateToJson(s.now)},
         {"usedNow", s.usedNow},
         {"actual", s.actual},
         {"baseline", s.baseline},
         {"coneLikelyEnd", s.coneLikelyEnd},
         {"coneFastEnd", s.coneFastEnd},
         {"breaches", s.breaches},
         {"scale", enumToJson(s.scale)},
         {"boundaryEstimated", s.boundaryEstimated},
         {"forecastLikely", s.forecastLikely},
         {"forecastHigh", s.forecastHigh},
         {"forecastLow", s.forecastLow},
         {"norm", s.norm},
         {"intensity", s.intensity},
         {"intensityIsMeaningful", s.intensityIsMeaningful},
         {"sessions", s.sessions},
         {"opusShare", s.opusShare},
         {"outputShare", s.outputShare}};
    putOptional(j, "limitLevel", s.limitLevel);
    putOptional(j, "crossing", s.crossing);
    putOptional(j, "whatIf", s.whatIf);
}

void from_json(const json& j, WeekSeries& s) {
    using Points = std::vector<SeriesPoint>;
    // The braces follow WeekSeries's member order, where limitLevel and crossing sit among the
    // forecast fields, unlike the key order in to_json.
    s = {field<Date>(j, "windowStart"),
         field<Date>(j, "windowEnd"),
         field<Date>(j, "now"),
         field<double>(j, "usedNow"),
         field<Points>(j, "actual"),
         field<Points>(j, "baseline"),
         field<SeriesPoint>(j, "coneLikelyEnd"),
         field<SeriesPoint>(j, "coneFastEnd"),
         field<bool>(j, "breaches"),
         enumFromJson<SeriesScale>(j.at("scale")),
         field<bool>(j, "boundaryEstimated"),
         optionalField<double>(j, "limitLevel"),
         field<Points>(j, "forecastLikely"),
         field<Points>(j, "forecastHigh"),
         field<Points>(j, "forecastLow"),
         optionalField<Date>(j, "crossing"),
         field<WeeklyNorm>(j, "norm"),
         field<double>(j, "intensity"),
         field<bool>(j, "intensityIsMeaningful"),
         field<std::vector<SessionBar>>(j, "sessions"),
         field<double>(j, "opusShare"),
         field<double>(j, "outputShare"),
         optionalField<WhatIfSpace>(j, "whatIf")};
}

} // namespace brimwell
