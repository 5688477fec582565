/*
 * Gives Recommendation and its Kind a JSON form: an object with kind, title, detail and impact,
 * and command written only when it is set.
 */
#include "UsageModel/Recommendation.hpp"

#include "UsageModel/JsonForm.hpp"

namespace brimwell {

using namespace jsonform;

BRIMWELL_DEFINE_RAW_ENUM_JSON(Recommendation::Kind)

void to_json(json& j, const Recommendation& r) {
    j = {{"kind", enumToJson(r.kind)}, {"title", r.title}, {"detail", r.detail}, {"impact", r.impact}};
    putOptional(j, "command", r.command);
}

void from_json(const json& j, Recommendation& r) {
    // The braces follow the struct's member order, and title, detail and impact are all strings,
    // so reordering the members would swap texts without a compile error.
    r = {enumFromJson<Recommendation::Kind>(j.at("kind")), field<std::string>(j, "title"),
         field<std::string>(j, "detail"), field<std::string>(j, "impact"),
         optionalField<std::string>(j, "command")};
}

} // namespace brimwell
