#pragma once

#include <filesystem>
#include <optional>
#include <vector>

namespace brimwell {

// Finds Claude Code's session logs below a folder.
struct LogDiscovery {
    std::filesystem::path root;

    // `root` absent: ".claude/projects" in the user's home folder.
    explicit LogDiscovery(std::optional<std::filesystem::path> root = std::nullopt);

    // Every regular file (or symlink to one) below the root whose name ends in ".jsonl",
    // case-sensitively, in enumeration order; hidden entries (names starting with a dot) are
    // skipped and hidden folders not entered. Unreadable parts are skipped; a missing root
    // gives the empty list. Never throws.
    std::vector<std::filesystem::path> discover() const;
};

} // namespace brimwell
