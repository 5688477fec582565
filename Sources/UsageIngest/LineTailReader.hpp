#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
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

// One log held open for one read, so that the bytes checked, the bytes read and the bytes
// fingerprinted all belong to the same file even if another one takes its path meanwhile.
// Closed when the object goes away.
class OpenLog {
public:
    // Opens `path` for reading without blocking (a FIFO named like a log must not hang).
    // Throws std::system_error when it cannot be opened or is not a regular file.
    explicit OpenLog(const std::filesystem::path& path);
    ~OpenLog();
    OpenLog(const OpenLog&) = delete;
    OpenLog& operator=(const OpenLog&) = delete;

    // As LineTailReader::read, from `startOffset` with reads of `chunkSize` bytes. Throws
    // std::system_error when the file cannot be positioned or read.
    std::uint64_t readLines(std::uint64_t startOffset, std::int64_t chunkSize,
                            const std::function<void(std::string_view)>& handler) const;

    // A 64-bit digest of the bytes before `end` (its first and last 4 KiB: enough to tell
    // one log from another, whose first line names its own session, and cheap at any size).
    // Absent when those bytes cannot be read, as when the file is now shorter than `end`.
    std::optional<std::uint64_t> fingerprint(std::uint64_t end) const;

private:
    std::filesystem::path path_;
    int fd_ = -1;
};

} // namespace brimwell
