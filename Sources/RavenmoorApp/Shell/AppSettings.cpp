/*
 * Reads the two user settings from a UserDefaults store, each with its own default.
 */
#include "RavenmoorApp/Shell/AppSettings.hpp"

namespace brimwell::AppSettings {

AppearancePreference appearancePreference(const UserDefaults& defaults) {
    return AppearancePreferences::fromStored(defaults.string(appearancePreferenceKey));
}

bool thresholdAlertsEnabled(const UserDefaults& defaults) {
    // An absent boolean reading leaves alerts on.
    return defaults.boolean(thresholdAlertsEnabledKey).value_or(true);
}

} // namespace brimwell::AppSettings
