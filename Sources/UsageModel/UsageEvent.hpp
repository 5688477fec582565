#pragma once

#include "Platform/Date.hpp"
#include "UsageModel/EffortLevel.hpp"
#include "UsageModel/InternedText.hpp"
#include "UsageModel/JsonFwd.hpp"
#include "UsageModel/ModelClass.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace brimwell {

// The token usage of one assistant turn. A heavy year holds a million of them for the life of
// the app, so the two texts, which repeat from turn to turn, are held once per process
// (56 bytes an event).
struct UsageEvent {
    Date ts;
    InternedText sessionId;
    InternedText model;                // the model name as logged
    ModelClass modelClass = ModelClass::other;
    // Beside the class, where the two fill one word: a heavy history holds millions of events.
    std::optional<EffortLevel> effort; // absent when the log line named no known level
    std::int64_t input = 0;
    std::int64_t output = 0;
    std::int64_t cacheCreation = 0;
    std::int64_t cacheRead = 0;

    // The unweighted sum of the four counts; saturates at the int64 range instead of
    // overflowing (the counts come from outside input).
    std::int64_t rawTokens() const;

    bool operator==(const UsageEvent&) const = default;
};
// The memory a history takes is reckoned from this size (ARCHITECTURE.md, Benchmarks/README.md).
static_assert(sizeof(UsageEvent) == 56, "an event's size is quoted as 56 bytes");

// JSON form: the field names as keys, ts as seconds since 2001, effort left out when absent.
// from_json throws nlohmann::json exceptions for a missing or mistyped member.
void to_json(nlohmann::json& j, const UsageEvent& e);
void from_json(const nlohmann::json& j, UsageEvent& e);

} // namespace brimwell
