#pragma once

#include "Platform/Date.hpp"

#include <filesystem>

namespace brimwell::testing {

// Copies a ~/.claude/projects tree of real logs to `to`, moving every "timestamp" by one
// whole number of seconds so that the latest lands `latestAge` seconds before `now`: the
// same sessions, turns and token counts, happening this week. Returns how many timestamps
// were moved. Throws std::runtime_error when a file cannot be read or written.
int copyShiftedLogs(const std::filesystem::path& from, const std::filesystem::path& to, Date now,
                    TimeInterval latestAge);

} // namespace brimwell::testing
