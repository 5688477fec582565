#include "UsageEngine/LimitReached.hpp"

#include "UsageEngine/TimeText.hpp"

namespace brimwell::LimitReached {

std::string_view headline(WindowKind kind) {
    switch (kind) {
    case WindowKind::session5h: return "Session limit reached";
    case WindowKind::weeklyAll: return "Weekly limit reached";
    case WindowKind::weeklyOpus: break;
    }
    return "Opus limit reached";
}

std::string untilReset(WindowKind kind, Date now, std::optional<Date> resetsAt) {
    // A reading may come without its reset; a banner then names it in words, not with the
    // dash a screen shows for a time not known.
    std::string_view lead;
    std::string_view unknown;
    switch (kind) {
    case WindowKind::session5h:
        lead = "A short pause until the 5-hour window resets in ";
        unknown = "A short pause until the 5-hour window resets.";
        break;
    case WindowKind::weeklyAll:
        lead = "Full lockout until reset in ";
        unknown = "Full lockout until the next reset.";
        break;
    case WindowKind::weeklyOpus:
        lead = "Sonnet-only until reset in ";
        unknown = "Sonnet-only until the next reset.";
        break;
    }
    if (!resetsAt) return std::string(unknown);
    std::string text(lead);
    text += TimeText::duration(*resetsAt - now);
    return text + ".";
}

} // namespace brimwell::LimitReached
