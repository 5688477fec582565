#pragma once

#include "RavenmoorApp/Logic/AppearancePreference.hpp"
#include "RavenmoorApp/Shell/UserDefaults.hpp"

namespace brimwell::AppSettings {

// "appearancePreference" and "thresholdAlertsEnabled": the two user settings' keys.
inline constexpr const char* appearancePreferenceKey = "appearancePreference";
inline constexpr const char* thresholdAlertsEnabledKey = "thresholdAlertsEnabled";

// The stored appearance choice; a missing or unknown text (or one that is not text) gives
// system. Never throws.
AppearancePreference appearancePreference(const UserDefaults& defaults = UserDefaults::standard());

// Whether threshold alerts are on: the stored boolean, else true (a text, even "false",
// reads as true). Never throws.
bool thresholdAlertsEnabled(const UserDefaults& defaults = UserDefaults::standard());

} // namespace brimwell::AppSettings
