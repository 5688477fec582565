#pragma once
// Claude Code logs written from a generated history, shared by the benchmarks that need real
// files on disk: the same line shape and folder layout everywhere, so their figures compare.

#include "UsageModel/UsageEvent.hpp"

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace brimwell::bench {

// `t` as Claude Code writes its timestamps: UTC, milliseconds, a trailing Z.
std::string isoTime(Date t);

// One assistant line for `e`, its message and request ids made from `id`.
void writeAssistantLine(std::ostream& out, const UsageEvent& e, std::string_view id);

// The i-th of a heavy user's logs below `projects`: sixty project folders, one file per session.
std::filesystem::path heavyLogPath(const std::filesystem::path& projects, int i);

// Writes `events` round-robin into `logCount` logs below `projects` (ids are the indexes).
void writeHeavyLogs(const std::filesystem::path& projects, const std::vector<UsageEvent>& events, int logCount);

} // namespace brimwell::bench
