#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimwell {

// The file locations both programs share below the user's home folder, and the names the
// helper and the data folder had in earlier versions. Every location is computed afresh
// from platform::homeDirectory() on each call (so $HOME can point elsewhere); nothing is
// cached, nothing here creates a folder or touches a file, and nothing throws except
// std::bad_alloc.
struct AppPaths {
    AppPaths() = delete;

    // "Brimwell": the support folder's own name.
    static constexpr std::string_view directoryName() { return "Brimwell"; }
    // "brimwell-statusline": the helper program's file name.
    static constexpr std::string_view shimName() { return "brimwell-statusline"; }
    // The helper's earlier file names, oldest last: "emberlode-statusline", "marrowgate-statusline".
    static const std::vector<std::string>& legacyShimNames();

    // The current user's home folder.
    static std::filesystem::path home();
    // home/Library/Application Support/Brimwell, shared by the app and the helper.
    static std::filesystem::path support();
    // support/gauge.json: the helper's latest reading.
    static std::filesystem::path gaugeFile();
    // support/usage.db: the ingest store.
    static std::filesystem::path database();
    // support/notification-state.json: the alert state machines.
    static std::filesystem::path notificationState();
    // support/bin/brimwell-statusline: where the installer puts the helper.
    static std::filesystem::path installedShim();
    // The data folders of earlier versions, in order: home/Library/Application Support/
    // Emberlode, then .../Ravenmoor.
    static std::vector<std::filesystem::path> legacySupport();

    // Whether a status-line command runs our own helper under its present or an earlier
    // name: a case-sensitive substring test on the whole text (quotes, assignments, folders
    // and arguments are just text). False for an absent or empty command.
    static bool isOurShim(std::optional<std::string_view> command);
    // Whether anything exists at one of the legacySupport paths (links followed); an entry
    // that cannot be seen counts as absent.
    static bool hasLegacySupport();
};

} // namespace brimwell
