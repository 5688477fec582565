#pragma once

#include "Platform/Date.hpp"
#include "UsageModel/JsonFwd.hpp"
#include "UsageModel/RawEnum.hpp"
#include "UsageModel/WindowKind.hpp"

#include <array>
#include <optional>

namespace brimwell {

// Where an anchor comes from.
enum class AnchorSource { statusLine, oauth, syntheticLog };

// What an anchor states: a measured used fraction, or that the window hit its cap.
enum class AnchorKind { percentage, ceiling };

template <>
struct RawEnumTraits<AnchorSource> {
    static constexpr std::array<RawCase<AnchorSource>, 3> cases{{
        BRIMWELL_RAW_CASE(AnchorSource, statusLine),
        BRIMWELL_RAW_CASE(AnchorSource, oauth),
        BRIMWELL_RAW_CASE(AnchorSource, syntheticLog),
    }};
};

template <>
struct RawEnumTraits<AnchorKind> {
    static constexpr std::array<RawCase<AnchorKind>, 2> cases{{
        BRIMWELL_RAW_CASE(AnchorKind, percentage),
        BRIMWELL_RAW_CASE(AnchorKind, ceiling),
    }};
};

// A statement that at `ts` a window had used a fraction of its cap, or had hit it.
struct Anchor {
    Date ts;
    AnchorSource source = AnchorSource::statusLine;
    WindowKind window = WindowKind::session5h;
    AnchorKind kind = AnchorKind::percentage;
    std::optional<double> usedFraction; // 1.0 = the cap
    std::optional<Date> resetsAt;

    // 1.0 for a ceiling whatever usedFraction holds; else usedFraction, or 0 when absent.
    double assertedFraction() const;

    bool operator==(const Anchor&) const = default;
};

BRIMWELL_DECLARE_RAW_ENUM_JSON(AnchorSource);
BRIMWELL_DECLARE_RAW_ENUM_JSON(AnchorKind);

// JSON form: the field names as keys, times as seconds since 2001, absent optionals left out.
// from_json throws nlohmann::json exceptions for a missing or mistyped member.
void to_json(nlohmann::json& j, const Anchor& a);
void from_json(const nlohmann::json& j, Anchor& a);

} // namespace brimwell
