#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace brimwell {

// The user's choice of light or dark, stored under "appearancePreference" as its text.
enum class AppearancePreference { system, light, dark };

namespace AppearancePreferences {

// Every choice in the order the settings window lists them.
constexpr std::array<AppearancePreference, 3> all{AppearancePreference::system, AppearancePreference::light,
                                                  AppearancePreference::dark};

// "system", "light" or "dark".
std::string_view rawText(AppearancePreference preference);
// The choice a stored text names; anything else (another letter case included) and a
// missing text give system. Never throws.
AppearancePreference fromStored(std::optional<std::string_view> stored);

} // namespace AppearancePreferences

} // namespace brimwell
