#pragma once

#include "Platform/Date.hpp"
#include "UsageGauge/CodeSigner.hpp"
#include "UsageGauge/InstallerError.hpp"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brimwell {

// Makes brimwell-statusline Claude Code's status-line command, takes it out again and says
// whether it is in place. Owns the helper copy in the support folder, the "statusLine" key
// of Claude Code's settings.json (no other key is ever changed), a one-time backup of that
// file and the install marker statusline-install.json. A status-line command the user had
// before is kept: the helper runs it in its own place and removal puts it back.
// Synchronous; every operation runs on the caller's thread.
struct StatusLineInstaller {
    enum class State { notInstalled, installed, conflict };

    // The content of statusline-install.json.
    struct InstallMarker {
        bool installed = false;
        std::string shimPath;                           // plain, not quoted
        std::optional<std::string> priorStatusLineJSON; // the replaced "statusLine" value as compact JSON
        bool createdSettings = false;                   // settings.json did not exist before the first install
        double installedAt = 0;                         // seconds since 1970

        bool operator==(const InstallMarker&) const = default;
    };

    std::filesystem::path settingsURL; // Claude Code's settings.json
    std::filesystem::path appSupport;  // the support folder
    std::shared_ptr<const CodeSigner> signer;

    // settingsURL defaults to home/.claude/settings.json, appSupport to AppPaths::support(),
    // signer to the platform's (home is AppPaths::home(), so $HOME can point elsewhere).
    explicit StatusLineInstaller(std::optional<std::filesystem::path> settingsURL = std::nullopt,
                                 std::optional<std::filesystem::path> appSupport = std::nullopt,
                                 std::shared_ptr<const CodeSigner> signer = CodeSigner::platformDefault());

    // appSupport/bin/brimwell-statusline: where the helper is installed.
    std::filesystem::path shimDestURL() const;
    // appSupport/statusline-install.json.
    std::filesystem::path markerURL() const;
    // settings.json.vrx-backup beside settings.json.
    std::filesystem::path backupURL() const;

    // Removes what installs ended between writing and renaming (killed, or stopped at logout)
    // left beside settings.json, the marker and the installed helper, for processes that are
    // gone. Never throws except std::bad_alloc.
    void removeScratchFilesOfGoneInstalls() const;

    // notInstalled without a readable marker saying installed; installed when the current
    // "statusLine" command runs the installed copy; conflict otherwise. Never throws: an
    // unreadable settings.json reads as one without a status line.
    State state() const;

    // Copies shimSource to shimDestURL() and makes it the status-line command, wrapping the
    // status line in use when it is not already ours (the entry's other keys, such as a
    // padding, stay), and records what it replaced in the marker. `now` is the marker's
    // install time. Throws InstallerError when the copy, the reading or writing of
    // settings.json, or the marker fails; settings.json is then as it was (the new helper copy
    // may stay). A settings.json that cannot be read as a JSON
    // object is never rewritten, nor one that is no regular file (a named pipe), holds a NUL
    // byte, nests deeper than 512 levels or has a number that would not be written back as
    // written (an integer beyond 64 bits).
    void install(const std::filesystem::path& shimSource, Date now) const;

    // Puts back the status line the install replaced (or removes "statusLine") while it
    // still runs the helper, deletes a settings.json the install created once it is empty,
    // and removes the marker. Without a marker there is nothing to undo. Throws
    // InstallerError when settings.json cannot be read as a JSON object or written; the
    // marker then stays. The helper copy and the backup are kept.
    void uninstall() const;

    // The shell command line that runs the helper at shimPath, handing it earlierCommand
    // (when not empty) in VRX_WRAPPED_STATUSLINE. Both are single-quoted for a POSIX shell.
    static std::string commandLine(std::string_view shimPath, std::optional<std::string_view> earlierCommand);
    // The command a "statusLine" value runs: the value itself when it is a string, its
    // "command" when that is a string, else none.
    static std::optional<std::string> commandString(const nlohmann::json* statusLine);
};

// The marker's JSON form: keys are the field names; "priorStatusLineJSON" is left out when
// absent. from_json throws nlohmann exceptions when a required key is missing or mistyped.
void to_json(nlohmann::json& j, const StatusLineInstaller::InstallMarker& marker);
void from_json(const nlohmann::json& j, StatusLineInstaller::InstallMarker& marker);

} // namespace brimwell
