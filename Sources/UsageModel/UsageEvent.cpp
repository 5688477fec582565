/*
 * Sums an event's four token counts with saturation and gives UsageEvent a JSON object keyed by
 * field name. The two interned texts are written as plain strings and read back by assigning a
 * std::string.
 */
#include "UsageModel/UsageEvent.hpp"

#include "UsageModel/JsonForm.hpp"

#include <limits>

namespace brimwell {

std::int64_t UsageEvent::rawTokens() const {
    std::int64_t sum = 0;
    for (const std::int64_t count : {input, output, cacheCreation, cacheRead}) {
        // The sign of the count that overflowed picks the bound: a sum of max − 10 plus 20 becomes
        // max. Later counts keep adding from that bound, so a negative count after it lowers the
        // sum again.
        if (__builtin_add_overflow(sum, count, &sum))
            // The counts come from log lines; a sum past the range saturates rather than wraps.
            sum = count > 0 ? std::numeric_limits<std::int64_t>::max()
                            : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

void to_json(nlohmann::json& j, const UsageEvent& e) {
    using namespace jsonform;
    // Starting from an empty object lets the keys be set one at a time, and lets putOptional add
    // effort only when it is present.
    j = json::object();
    j["ts"] = dateToJson(e.ts);
    j["sessionId"] = e.sessionId.str();
    j["model"] = e.model.str();
    j["modelClass"] = enumToJson(e.modelClass);
    j["input"] = e.input;
    j["output"] = e.output;
    j["cacheCreation"] = e.cacheCreation;
    j["cacheRead"] = e.cacheRead;
    putOptional(j, "effort", e.effort);
}

void from_json(const nlohmann::json& j, UsageEvent& e) {
    using namespace jsonform;
    // Members are assigned one by one, so a missing or mistyped key throws partway through and
    // leaves e partly overwritten.
    e.ts = field<Date>(j, "ts");
    e.sessionId = field<std::string>(j, "sessionId");
    e.model = field<std::string>(j, "model");
    e.modelClass = enumFromJson<ModelClass>(j.at("modelClass"));
    e.input = field<std::int64_t>(j, "input");
    e.output = field<std::int64_t>(j, "output");
    e.cacheCreation = field<std::int64_t>(j, "cacheCreation");
    e.cacheRead = field<std::int64_t>(j, "cacheRead");
    e.effort = optionalField<EffortLevel>(j, "effort");
}

} // namespace brimwell
