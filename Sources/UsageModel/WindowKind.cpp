/*
 * Gives each limit window its display label, joined by a UTF-8 middle dot, and its JSON form.
 */
#include "UsageModel/WindowKind.hpp"

#include "UsageModel/JsonForm.hpp"

namespace brimwell {

std::string_view displayName(WindowKind k) {
    switch (k) {
    case WindowKind::session5h: return "Session \xC2\xB7 5h";
    case WindowKind::weeklyAll: return "Weekly \xC2\xB7 all";
    case WindowKind::weeklyOpus: break;
    }
    return "Opus \xC2\xB7 weekly";
}

BRIMWELL_DEFINE_RAW_ENUM_JSON(WindowKind)

} // namespace brimwell
