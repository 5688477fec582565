#pragma once

#include "UsageModel/JsonFwd.hpp"
#include "UsageModel/ModelClass.hpp"
#include "UsageModel/RawEnum.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimwell {

// Claude Code's effort setting, in rising order.
enum class EffortLevel : std::uint8_t { low, medium, high, xhigh, max };

template <>
struct RawEnumTraits<EffortLevel> {
    static constexpr std::array<RawCase<EffortLevel>, 5> cases{{
        BRIMWELL_RAW_CASE(EffortLevel, low),
        BRIMWELL_RAW_CASE(EffortLevel, medium),
        BRIMWELL_RAW_CASE(EffortLevel, high),
        BRIMWELL_RAW_CASE(EffortLevel, xhigh),
        BRIMWELL_RAW_CASE(EffortLevel, max),
    }};
};

// The level Claude Code uses when none is set: high.
constexpr EffortLevel defaultEffortLevel() { return EffortLevel::high; }

// "Low", "Medium", "High", "X-High", "Max".
std::string_view label(EffortLevel e);

// The Claude Code command that sets the level: "/effort " + raw text.
std::string command(EffortLevel e);

// Position in allCases<EffortLevel>(), 0 (low) to 4 (max).
constexpr int index(EffortLevel e) { return static_cast<int>(caseIndex(e)); }

// The level below this one; absent for low.
constexpr std::optional<EffortLevel> stepDown(EffortLevel e) {
    const auto i = caseIndex(e);
    if (i == 0 || i >= allCases<EffortLevel>().size()) return std::nullopt;
    return allCases<EffortLevel>()[i - 1];
}

// The levels offered on a model class: none on haiku, all five in order on every other class.
std::vector<EffortLevel> availableEffortLevels(ModelClass c);

BRIMWELL_DECLARE_RAW_ENUM_JSON(EffortLevel);

} // namespace brimwell
