/*
 * Gives the JSON form of a Projection: the window as raw text, dates as seconds since 2001, and
 * absent dates left out.
 */
#include "UsageModel/Projection.hpp"

#include "UsageModel/JsonForm.hpp"

namespace brimwell {

using namespace jsonform;

void to_json(json& j, const Projection& p) {
    j = {{"window", enumToJson(p.window)}, {"endFraction", p.endFraction},
         {"willBreachBeforeReset", p.willBreachBeforeReset}};
    putOptional(j, "earliestEmpty", p.earliestEmpty);
    putOptional(j, "likelyEmpty", p.likelyEmpty);
}

void from_json(const json& j, Projection& p) {
    // The braces follow Projection's member order. A missing endFraction or willBreachBeforeReset
    // throws out_of_range, and the latter must be a JSON boolean.
    p = {enumFromJson<WindowKind>(j.at("window")), optionalField<Date>(j, "earliestEmpty"),
         optionalField<Date>(j, "likelyEmpty"), field<double>(j, "endFraction"),
         field<bool>(j, "willBreachBeforeReset")};
}

} // namespace brimwell
