/*
 * Gives Verdict a JSON object of headline, consequence, severity and subtext, and defines the
 * raw-text JSON form of Consequence and Severity.
 */
#include "UsageModel/Verdict.hpp"

#include "UsageModel/JsonForm.hpp"

namespace brimwell {

using namespace jsonform;

BRIMWELL_DEFINE_RAW_ENUM_JSON(Consequence)
BRIMWELL_DEFINE_RAW_ENUM_JSON(Severity)

void to_json(json& j, const Verdict& v) {
    j = {{"headline", v.headline}, {"consequence", enumToJson(v.consequence)},
         {"severity", enumToJson(v.severity)}, {"subtext", v.subtext}};
}

void from_json(const json& j, Verdict& v) {
    v = {field<std::string>(j, "headline"), enumFromJson<Consequence>(j.at("consequence")),
         enumFromJson<Severity>(j.at("severity")), field<std::string>(j, "subtext")};
}

} // namespace brimwell
