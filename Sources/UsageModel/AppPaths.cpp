/*
 * Builds each shared path by joining fixed names onto the home folder, and recognises the helper
 * and old data folders by their current and earlier names; every call recomputes from home().
 */
#include "UsageModel/AppPaths.hpp"

#include "Platform/Home.hpp"

#include <system_error>

namespace brimwell {

namespace {

// This is the same base for support() and legacySupport(), so the current and earlier data folders
// are siblings.
std::filesystem::path applicationSupport() {
    return AppPaths::home() / "Library" / "Application Support";
}

} // namespace

const std::vector<std::string>& AppPaths::legacyShimNames() {
    static const std::vector<std::string> names{"emberlode-statusline", "marrowgate-statusline"};
    return names;
}

std::filesystem::path AppPaths::home() {
    return platform::homeDirectory();
}

std::filesystem::path AppPaths::support() {
    return applicationSupport() / directoryName();
}

std::filesystem::path AppPaths::gaugeFile() {
    return support() / "gauge.json";
}

std::filesystem::path AppPaths::database() {
    return support() / "usage.db";
}

std::filesystem::path AppPaths::notificationState() {
    return support() / "notification-state.json";
}

std::filesystem::path AppPaths::installedShim() {
    return support() / "bin" / shimName();
}

std::vector<std::filesystem::path> AppPaths::legacySupport() {
    const std::filesystem::path base = applicationSupport();
    return {base / "Emberlode", base / "Ravenmoor"};
}

bool AppPaths::isOurShim(std::optional<std::string_view> command) {
    if (!command) return false;
    // This is a plain substring match, so "/x/brimwell-statusline --flag" matches, as would any
    // longer name containing it.
    if (command->find(shimName()) != std::string_view::npos) return true;
    for (const std::string& name : legacyShimNames()) {
        if (command->find(name) != std::string_view::npos) return true;
    }
    return false;
}

bool AppPaths::hasLegacySupport() {
    for (const std::filesystem::path& folder : legacySupport()) {
        std::error_code error;
        // The error_code overload makes an unreadable entry report false instead of throwing, so
        // the loop moves on to the next folder.
        if (std::filesystem::exists(folder, error)) return true;
    }
    return false;
}

} // namespace brimwell
