#pragma once

// What a sync does with one log: the plan made from its stored cursor before any byte is read,
// and the read that follows it. A read touches no database, so the logs of a sync are read on
// worker threads while the sync stores what the earlier ones held.

#include "UsageIngest/LogLineParser.hpp"
#include "UsageIngest/SQLiteDB.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimwell {

// A file's size, modification time and file number; all 0 when it cannot be read.
struct FileStat {
    std::int64_t size = 0;
    double mtime = 0;
    std::int64_t inode = 0;
};

// What a sync does with one log, decided from its stored cursor before any byte is read.
struct LogPlan {
    const std::filesystem::path* file = nullptr; // the caller's, alive for the whole sync
    std::string_view path;       // absolute: the log's key in the database
    std::string ownPath;         // what `path` views when the listed path was relative
    FileStat now;
    bool skip = false;           // unchanged: nothing to read or write
    bool restart = false;        // its stored events go, and it is read from byte 0
    std::int64_t start = 0;
    // When set, the bytes before `start` must still be the ones this fingerprint was taken
    // of; if not, another file took the log's place and it is read from byte 0.
    std::optional<std::uint64_t> expectFingerprint;
    bool verify = false;
    double lastTs = 0;
};

// What reading one log found.
struct LogRead {
    bool unreadable = false;
    bool restarted = false;      // read from byte 0 although the plan continued
    std::uint64_t offset = 0;    // the new cursor
    std::optional<std::uint64_t> fingerprint;
    double lastTs = 0;
    std::vector<ParsedLine> found; // usage events (copies within the log merged) and anchors
    std::int64_t usageLines = 0, anchorLines = 0;
};

// Whether every log is read again from its start (the rebuild after a migration).
enum class Reingest { yes, no };

// Plans the read of `file`, whose stat is `now`, from its cursor as `lookup` (the sync's
// prepared cursor lookup by path) finds it. `plan` is filled in place: its path may view its
// own storage. Throws SQLiteError.
void planLog(SQLiteStmt& lookup, const std::filesystem::path& file, const FileStat& now, Reingest reingest,
             LogPlan& plan);

// Reads what the plan asks for: every complete line from its start, the copies of a response
// within the log merged. A log that cannot be opened or read gives a read marked unreadable.
LogRead readLog(const LogPlan& plan);

} // namespace brimwell
