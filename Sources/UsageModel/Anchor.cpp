/*
 * Gives an anchor's asserted fraction and converts anchors to and from JSON, using the jsonform
 * helpers for dates, enums and optionals and the raw-enum macros for the two anchor enums.
 */
#include "UsageModel/Anchor.hpp"

#include "UsageModel/JsonForm.hpp"

namespace brimwell {

double Anchor::assertedFraction() const {
    // A ceiling asserts the full cap, so whatever usedFraction holds is ignored.
    if (kind == AnchorKind::ceiling) return 1.0;
    return usedFraction.value_or(0.0);
}

BRIMWELL_DEFINE_RAW_ENUM_JSON(AnchorSource)
BRIMWELL_DEFINE_RAW_ENUM_JSON(AnchorKind)

void to_json(nlohmann::json& j, const Anchor& a) {
    using namespace jsonform;
    // Resetting to an empty object drops any keys j held, so only the fields below appear.
    j = json::object();
    j["ts"] = dateToJson(a.ts);
    j["source"] = enumToJson(a.source);
    j["window"] = enumToJson(a.window);
    j["kind"] = enumToJson(a.kind);
    putOptional(j, "usedFraction", a.usedFraction);
    putOptional(j, "resetsAt", a.resetsAt);
}

// Each member is assigned in turn, so nothing a held before survives a successful read.
void from_json(const nlohmann::json& j, Anchor& a) {
    using namespace jsonform;
    a.ts = field<Date>(j, "ts");
    a.source = enumFromJson<AnchorSource>(j.at("source"));
    a.window = enumFromJson<WindowKind>(j.at("window"));
    a.kind = enumFromJson<AnchorKind>(j.at("kind"));
    a.usedFraction = optionalField<double>(j, "usedFraction");
    a.resetsAt = optionalField<Date>(j, "resetsAt");
}

} // namespace brimwell
