#pragma once

#include <cstdint>
#include <optional>

#include "RavenmoorApp/Logic/Appearance.hpp"
#include "RavenmoorApp/Logic/AppearancePreference.hpp"

namespace brimwell::AppearanceChoice {

// The appearance the app draws in for the user's choice. "light" and "dark" are kept
// whatever the desktop does; "system" follows the desktop: the settings portal's
// color-scheme when it states one (1 prefers dark, 2 prefers light), else whether the
// desktop's own palette is dark. Pure.
Appearance resolve(AppearancePreference preference, std::optional<std::uint32_t> portalColorScheme,
                   bool desktopPaletteIsDark);

// Whether the choice overrides the desktop (light or dark), or follows it (system).
constexpr bool overridesDesktop(AppearancePreference preference) {
    return preference != AppearancePreference::system;
}

} // namespace brimwell::AppearanceChoice
