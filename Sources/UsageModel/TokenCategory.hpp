#pragma once

#include "UsageModel/JsonFwd.hpp"
#include "UsageModel/RawEnum.hpp"

#include <array>

namespace brimwell {

// The kinds of tokens a turn reports; selects a field of CategoryWeights.
enum class TokenCategory { input, output, cacheCreation, cacheRead };

template <>
struct RawEnumTraits<TokenCategory> {
    static constexpr std::array<RawCase<TokenCategory>, 4> cases{{
        BRIMWELL_RAW_CASE(TokenCategory, input),
        BRIMWELL_RAW_CASE(TokenCategory, output),
        BRIMWELL_RAW_CASE(TokenCategory, cacheCreation),
        BRIMWELL_RAW_CASE(TokenCategory, cacheRead),
    }};
};

BRIMWELL_DECLARE_RAW_ENUM_JSON(TokenCategory);

} // namespace brimwell
