/*
 * Picks the desktop's notification settings program from XDG_CURRENT_DESKTOP, then offers to run
 * it only when the caller's onPath check finds it installed. Otherwise it fills in one of two
 * unavailable reasons instead of a command.
 */
#include "RavenmoorApp/Logic/NotificationSettingsPanel.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace brimwell {
namespace {

struct KnownDesktop {
    std::string_view name; // as XDG_CURRENT_DESKTOP spells it, upper case
    std::string_view shownName;
    std::string_view program;
    std::string_view argument; // none when empty
};

constexpr std::array<KnownDesktop, 3> knownDesktops{{
    {"GNOME", "GNOME", "gnome-control-center", "notifications"},
    {"KDE", "KDE Plasma", "systemsettings", "kcm_notifications"},
    {"XFCE", "Xfce", "xfce4-notifyd-config", ""},
}};

std::string upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

// Walks the colon-separated names from left to right, upper-casing each, and the first known one
// wins. Example: "ubuntu:GNOME" matches GNOME on its second name. An empty or unknown list gives
// null.
const KnownDesktop* knownDesktop(std::string_view currentDesktop) {
    while (true) {
        const auto colon = currentDesktop.find(':');
        const std::string name = upper(currentDesktop.substr(0, colon));
        for (const auto& known : knownDesktops)
            if (name == known.name) return &known;
        if (colon == std::string_view::npos) return nullptr;
        currentDesktop.remove_prefix(colon + 1);
    }
}

} // namespace

NotificationSettingsPanel NotificationSettingsPanel::forDesktop(std::string_view currentDesktop,
                                                                const std::function<bool(const std::string&)>& onPath) {
    NotificationSettingsPanel panel;
    const KnownDesktop* known = knownDesktop(currentDesktop);
    if (!known) {
        panel.unavailableReason = "Brimwell doesn't know where this desktop keeps its notification settings. "
                                  "Look for them in the desktop's own settings.";
        return panel;
    }
    const std::string program(known->program);
    // A missing onPath callback counts as the program not being installed.
    if (!onPath || !onPath(program)) {
        panel.unavailableReason = std::string(known->shownName) + "'s notification settings open with " + program +
                                  ", which is not installed.";
        return panel;
    }
    Command command{program, {}};
    // Xfce's entry has no argument, so its program runs bare.
    if (!known->argument.empty()) command.arguments.emplace_back(known->argument);
    panel.command = std::move(command);
    return panel;
}

} // namespace brimwell
