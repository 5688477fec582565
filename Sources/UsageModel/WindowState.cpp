/*
 * Converts a meter's state and its confidence to and from JSON. Optional values are written only
 * when present and are read back through optionalField.
 */
#include "UsageModel/WindowState.hpp"

#include "UsageModel/JsonForm.hpp"

namespace brimwell {

using namespace jsonform;

void to_json(json& j, const Confidence& c) {
    j = {{"anchored", c.anchored}, {"estimatedError", c.estimatedError}};
    putOptional(j, "secondsSinceAnchor", c.secondsSinceAnchor);
}

void from_json(const json& j, Confidence& c) {
    // The arguments follow the member order of Confidence, with secondsSinceAnchor second, not the
    // order of the keys written above.
    c = {field<bool>(j, "anchored"), optionalField<double>(j, "secondsSinceAnchor"),
         field<double>(j, "estimatedError")};
}

void to_json(json& j, const WindowState& s) {
    j = {{"kind", enumToJson(s.kind)},
         {"used", s.used},
         {"windowStart", dateToJson(s.windowStart)},
         {"elapsedFraction", s.elapsedFraction},
         {"baselineFraction", s.baselineFraction},
         {"paceVsBaseline", s.paceVsBaseline},
         {"confidence", s.confidence}};
    putOptional(j, "resetsAt", s.resetsAt);
}

void from_json(const json& j, WindowState& s) {
    // The aggregate order puts resetsAt fourth, between windowStart and elapsedFraction, to match
    // the struct rather than the key order in to_json.
    s = {enumFromJson<WindowKind>(j.at("kind")),
         field<double>(j, "used"),
         field<Date>(j, "windowStart"),
         optionalField<Date>(j, "resetsAt"),
         field<double>(j, "elapsedFraction"),
         field<double>(j, "baselineFraction"),
         field<double>(j, "paceVsBaseline"),
         field<Confidence>(j, "confidence")};
}

} // namespace brimwell
