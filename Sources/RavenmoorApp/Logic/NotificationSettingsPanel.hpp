#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimwell {

// Where the running desktop keeps its notification settings, so the settings window can offer
// to open them. Known for GNOME, KDE Plasma and Xfce, each through its own settings program;
// elsewhere, or when that program is not installed, there is nothing to open and the button
// says why in its tool tip. Plain values; nothing here starts a process.
struct NotificationSettingsPanel {
    struct Command {
        std::string program;
        std::vector<std::string> arguments;
        bool operator==(const Command&) const = default;
    };

    std::optional<Command> command; // what opens the settings; none when nothing can
    std::string unavailableReason;  // why nothing can (empty when the command is there)

    bool operator==(const NotificationSettingsPanel&) const = default;

    // The panel for the desktop named by `currentDesktop` (XDG_CURRENT_DESKTOP: names separated
    // by colons, the first known one counts, case ignored), offered only when `onPath` says its
    // program is installed. Never throws.
    static NotificationSettingsPanel forDesktop(std::string_view currentDesktop,
                                                const std::function<bool(const std::string&)>& onPath);
};

} // namespace brimwell
