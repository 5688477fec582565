#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace brimwell {

// Reads one log from a byte offset to its end and hands over each complete, newline-terminated
// line; bytes after the last newline wait for a later read.
struct LineTailReader {
    // Every handed line is followed in memory by at least this many readable bytes, so a
    // JSON reader that over-reads its input can parse the line where it lies.
    static constexpr std::size_t linePadding = 64;
    static constexpr std::int64_t defaultChunkSize = 262'144;

    std::filesystem::path url;
    std::uint64_t startOffset = 0;
    std::int64_t chunkSize = defaultChunkSize;

    // Calls `handler` with each non-empty line in file order, without its newline (a carriage
    // return before it stays); the view is valid only during the call. Returns the offset just
    // after the last newline consumed (startOffset when there is none). Opens without blocking
    // and accepts only a regular file. Throws std::system_error when the file cannot be opened,
    // is not a regular file, or cannot be positioned or read; lines handed over before that stay
    // delivered.
    std::uint64_t read(const std::function<void(std::string_view)>& handler) const;
};

} // namespace brimwell
