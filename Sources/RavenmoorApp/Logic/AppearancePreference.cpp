/*
 * Maps appearance choices to and from their stored text; fromStored compares against rawText of
 * each listed choice, so the two stay inverse for all three.
 */
#include "RavenmoorApp/Logic/AppearancePreference.hpp"

namespace brimwell::AppearancePreferences {

std::string_view rawText(AppearancePreference preference) {
    switch (preference) {
    case AppearancePreference::light: return "light";
    case AppearancePreference::dark: return "dark";
    case AppearancePreference::system: break;
    }
    // Reached for system, and also for any enum value the switch does not list.
    return "system";
}

AppearancePreference fromStored(std::optional<std::string_view> stored) {
    if (!stored) return AppearancePreference::system;
    // Exact byte comparison, so "Dark" or " dark" matches nothing and ends as system.
    for (auto p : all)
        if (*stored == rawText(p)) return p;
    return AppearancePreference::system;
}

} // namespace brimwell::AppearancePreferences
