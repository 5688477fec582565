#pragma once

#include <array>
#include <string>

#include "UsageModel/JsonFwd.hpp"

#include "UsageModel/RawEnum.hpp"

namespace brimwell {

// What reaching the binding window's limit does to the user.
enum class Consequence {
    fine,              // nothing runs out before the reset
    sessionPause,      // paused until the session window resets
    downgradeToSonnet, // Opus drops to Sonnet until the Opus window resets
    lockout,           // locked out until the weekly window resets
};

// How urgent the verdict is; the built-in ordering is the rank: green < amber < red.
enum class Severity { green, amber, red };

template <>
struct RawEnumTraits<Consequence> {
    static constexpr std::array<RawCase<Consequence>, 4> cases{{
        BRIMWELL_RAW_CASE(Consequence, fine),
        BRIMWELL_RAW_CASE(Consequence, sessionPause),
        BRIMWELL_RAW_CASE(Consequence, downgradeToSonnet),
        BRIMWELL_RAW_CASE(Consequence, lockout),
    }};
};

template <>
struct RawEnumTraits<Severity> {
    static constexpr std::array<RawCase<Severity>, 3> cases{{
        BRIMWELL_RAW_CASE(Severity, green),
        BRIMWELL_RAW_CASE(Severity, amber),
        BRIMWELL_RAW_CASE(Severity, red),
    }};
};

// The lead sentence pair about the binding window.
struct Verdict {
    std::string headline;
    Consequence consequence = Consequence::fine;
    Severity severity = Severity::green;
    std::string subtext;

    bool operator==(const Verdict&) const = default;
};

BRIMWELL_DECLARE_RAW_ENUM_JSON(Consequence);
BRIMWELL_DECLARE_RAW_ENUM_JSON(Severity);
void to_json(nlohmann::json& j, const Verdict& v);
void from_json(const nlohmann::json& j, Verdict& v);

} // namespace brimwell
