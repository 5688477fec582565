#pragma once

#include "Platform/Date.hpp"
#include "UsageModel/JsonFwd.hpp"
#include "UsageModel/RawEnum.hpp"

#include <array>
#include <string_view>

namespace brimwell {

// The three limit windows Claude Code bills use against.
enum class WindowKind { session5h, weeklyAll, weeklyOpus };

template <>
struct RawEnumTraits<WindowKind> {
    static constexpr std::array<RawCase<WindowKind>, 3> cases{{
        BRIMWELL_RAW_CASE(WindowKind, session5h),
        BRIMWELL_RAW_CASE(WindowKind, weeklyAll),
        BRIMWELL_RAW_CASE(WindowKind, weeklyOpus),
    }};
};

// The window's key in Claude Code's status JSON and in gauge.json:
// "five_hour", "seven_day", "seven_day_opus".
constexpr std::string_view statusLineKey(WindowKind k) {
    switch (k) {
    case WindowKind::session5h: return "five_hour";
    case WindowKind::weeklyAll: return "seven_day";
    case WindowKind::weeklyOpus: break;
    }
    return "seven_day_opus";
}

// "Session · 5h", "Weekly · all", "Opus · weekly" (middle dot U+00B7).
std::string_view displayName(WindowKind k);

// The window's length: 18,000 s for the session window, 604,800 s for both weekly ones.
constexpr TimeInterval nominalDuration(WindowKind k) {
    return k == WindowKind::session5h ? 18'000.0 : 604'800.0;
}

BRIMWELL_DECLARE_RAW_ENUM_JSON(WindowKind);

} // namespace brimwell
