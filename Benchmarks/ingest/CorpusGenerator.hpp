#pragma once

#include <cstdint>
#include <filesystem>

namespace brimwell::bench {

struct CorpusShape {
    int files = 3'000;
    std::uint64_t seed = 20'260'210;
};

struct CorpusSummary {
    int files = 0;
    std::int64_t bytes = 0;
    std::int64_t lines = 0;
    std::int64_t assistantLines = 0;
    std::int64_t responses = 0;
    std::int64_t longestLine = 0;
};

// Writes a corpus shaped like real Claude Code logs below `root`/projects: per line about 18 %
// assistant lines (one to three copies per response, two on average), two thirds progress lines
// (some carrying subagent messages with usage of their own), user lines with tool output up to
// 1 MB; file sizes with a median near 100 KB, p90 near 650 KB and p99 near 5 MB. A folder that
// already holds a finished corpus of the same shape is reused. Throws on write failures.
CorpusSummary generateCorpus(const std::filesystem::path& root, const CorpusShape& shape);

} // namespace brimwell::bench
