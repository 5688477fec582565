#include "UsageEngine/LimitReached.hpp"

namespace brimwell::LimitReached {

std::string_view headline(WindowKind kind) {
    switch (kind) {
    case WindowKind::session5h: return "Session limit reached";
    case WindowKind::weeklyAll: return "Weekly limit reached";
    case WindowKind::weeklyOpus: break;
    }
    return "Opus limit reached";
}

std::string untilReset(WindowKind kind, std::string_view toReset) {
    std::string_view lead;
    switch (kind) {
    case WindowKind::session5h: lead = "A short pause until the 5-hour window resets in "; break;
    case WindowKind::weeklyAll: lead = "Full lockout until reset in "; break;
    case WindowKind::weeklyOpus: lead = "Sonnet-only until reset in "; break;
    }
    std::string text(lead);
    text += toReset;
    return text + ".";
}

} // namespace brimwell::LimitReached
