#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace brimwell::testing {

// The folder of real Claude Code logs (a ~/.claude/projects tree in `projects/`) that the
// real-log tests read. It lives outside the repository: BRIMWELL_SAMPLES_DIR in the
// environment names it when set, else the one beside the clone that CMake names.
inline std::filesystem::path realLogsFolder() {
    const char* chosen = std::getenv("BRIMWELL_SAMPLES_DIR");
    if (chosen != nullptr && *chosen != '\0') return chosen;
    return BRIMWELL_SAMPLES_DEFAULT;
}

// Why a real-log test did not run: the folder it looked in and how to name another.
inline std::string realLogsMissing(const std::filesystem::path& folder) {
    return "real Claude Code logs not found in " + folder.string() + "; set BRIMWELL_SAMPLES_DIR to their folder";
}

// Copies the real logs' folder to `to`, as folders the test may write into and remove: the
// folder beside the clone may be read-only, and a plain recursive copy would make each folder
// it makes read-only too, so that nobody but root could copy the next file in. Throws
// std::filesystem::filesystem_error.
inline void copyRealLogs(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(from)) {
        const auto target = to / entry.path().lexically_relative(from);
        if (entry.is_directory()) std::filesystem::create_directories(target);
        else std::filesystem::copy_file(entry.path(), target);
    }
}

} // namespace brimwell::testing

// Binds `name` to the real logs' folder; without that folder, skips the test (from its body
// or its fixture's SetUp) and says where it looked. A clone on its own has no such folder.
#define BRIMWELL_REAL_LOGS_OR_SKIP(name)                                      \
    const std::filesystem::path name = ::brimwell::testing::realLogsFolder(); \
    if (!std::filesystem::is_directory(name)) GTEST_SKIP() << ::brimwell::testing::realLogsMissing(name)
