/*
 * Turns the user's appearance choice into the appearance to draw in; only the system choice
 * consults the portal's colour scheme and then the desktop palette.
 */
#include "RavenmoorApp/Logic/AppearanceChoice.hpp"

namespace brimwell::AppearanceChoice {

Appearance resolve(AppearancePreference preference, std::optional<std::uint32_t> portalColorScheme,
                   bool desktopPaletteIsDark) {
    switch (preference) {
    case AppearancePreference::light: return Appearance::light;
    case AppearancePreference::dark: return Appearance::dark;
    case AppearancePreference::system: break;
    }
    // A missing portal value, or any value other than 1 or 2, falls through to the palette test.
    if (portalColorScheme == 1u) return Appearance::dark;
    if (portalColorScheme == 2u) return Appearance::light;
    return desktopPaletteIsDark ? Appearance::dark : Appearance::light;
}

} // namespace brimwell::AppearanceChoice
