#pragma once

#include <array>
#include <optional>
#include <string>

#include "UsageModel/JsonFwd.hpp"
#include "UsageModel/RawEnum.hpp"

namespace brimwell {

// The one piece of advice of a refresh pass.
struct Recommendation {
    enum class Kind {
        easeOff,   // the binding window runs out before its reset
        spendMore, // there is room for a stronger model or effort
    };

    Kind kind = Kind::easeOff;
    std::string title;
    std::string detail;
    std::string impact;
    std::optional<std::string> command; // "/model ..." or "/effort ..."

    bool operator==(const Recommendation&) const = default;
};

template <>
struct RawEnumTraits<Recommendation::Kind> {
    static constexpr std::array<RawCase<Recommendation::Kind>, 2> cases{{
        BRIMWELL_RAW_CASE(Recommendation::Kind, easeOff),
        BRIMWELL_RAW_CASE(Recommendation::Kind, spendMore),
    }};
};

BRIMWELL_DECLARE_RAW_ENUM_JSON(Recommendation::Kind);
void to_json(nlohmann::json& j, const Recommendation& r);
void from_json(const nlohmann::json& j, Recommendation& r);

} // namespace brimwell
