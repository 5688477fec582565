#include "UsageIngest/LogPlan.hpp"

#include "UsageIngest/KeyIndex.hpp"
#include "UsageIngest/LineTailReader.hpp"
#include "UsageIngest/ResponseCopies.hpp"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace brimwell {

namespace {

struct Cursor {
    std::int64_t inode, size, offset;
    double mtime, lastTs;
    std::optional<std::uint64_t> fingerprint;
};

// The cursor stored for `path`; absent when there is none. A failed lookup is the database's
// failure, and throws: taking it for "no cursor" would read the log again on top of its stored
// events.
std::optional<Cursor> storedCursor(SQLiteStmt& lookup, std::string_view path) {
    std::optional<Cursor> cursor;
    lookup.reset();
    lookup.bind(1, path);
    if (lookup.step()) {
        cursor = Cursor{lookup.columnInt64(0), lookup.columnInt64(1), lookup.columnInt64(3),
                        lookup.columnDouble(2), lookup.columnDouble(4), std::nullopt};
        if (!lookup.columnIsNull(5)) cursor->fingerprint = static_cast<std::uint64_t>(lookup.columnInt64(5));
    }
    lookup.reset();
    return cursor;
}

} // namespace

void planLog(SQLiteStmt& lookup, const std::filesystem::path& file, const FileStat& now, Reingest reingest,
             LogPlan& plan) {
    plan.file = &file;
    plan.now = now;
    if (file.is_absolute()) {
        plan.path = file.native();
    } else {
        std::error_code absoluteError;
        plan.ownPath = std::filesystem::absolute(file, absoluteError).string();
        plan.path = plan.ownPath;
    }

    const std::optional<Cursor> cursor = storedCursor(lookup, plan.path);
    plan.lastTs = cursor ? cursor->lastTs : 0;
    if (reingest == Reingest::yes) {
        plan.restart = true;
    } else if (!cursor) {
        // Never read: from byte 0, with nothing stored to delete.
    } else if (cursor->inode != now.inode || cursor->offset < 0 || cursor->size < 0) {
        // Another file at the path, or a cursor this store never writes: start it over.
        plan.restart = true;
    } else if (now.size < cursor->size || now.size < cursor->offset) {
        // Shrunk (also below the offset it was read to): the old content is gone.
        plan.restart = true;
    } else if (now.mtime == cursor->mtime && (now.size == cursor->offset || now.size == cursor->size)) {
        // Nothing written since its last read. Its size may stay above the offset for good: a
        // last line without its newline (Claude Code killed mid-write) is never read, so
        // reading on finds nothing, every pass.
        plan.skip = true;
    } else {
        // Grown, or rewritten to the same size: continue only while the bytes already read
        // are still there. A file number is no identity: Linux hands a freed one to the next
        // new file at once.
        plan.start = cursor->offset;
        plan.verify = plan.start > 0;
        plan.expectFingerprint = cursor->fingerprint;
    }
}

LogRead readLog(const LogPlan& plan) {
    LogRead read;
    read.lastTs = plan.lastTs;
    KeyIndex byKey(64); // each response's place in `found`
    auto keyAt = [&](std::uint32_t place) { return *read.found[place].responseKey; };
    try {
        OpenLog log(*plan.file);
        std::uint64_t start = static_cast<std::uint64_t>(plan.start);
        if (plan.verify && (!plan.expectFingerprint || log.fingerprint(start) != plan.expectFingerprint)) {
            read.restarted = true;
            start = 0;
        }
        read.offset = log.readLines(start, LineTailReader::defaultChunkSize, [&](std::string_view line) {
            ParsedLine parsed = LogLineParser::parsePadded(line);
            if (parsed.kind == ParsedLine::Kind::usage) {
                read.usageLines += 1;
                read.lastTs = std::max(read.lastTs, parsed.usage.ts.secondsSince1970());
                // The copies of one response merge here rather than through the database.
                if (parsed.responseKey) {
                    if (auto place = byKey.find(*parsed.responseKey, keyAt)) {
                        mergeCounts(read.found[*place].usage, parsed.usage);
                        return;
                    }
                    if (read.found.size() >= UINT32_MAX - 1) throw std::length_error("too many lines in one log");
                    byKey.insert(static_cast<std::uint32_t>(read.found.size()), *parsed.responseKey);
                }
                read.found.push_back(std::move(parsed));
            } else if (parsed.kind == ParsedLine::Kind::anchor) {
                read.anchorLines += 1;
                read.found.push_back(std::move(parsed));
            }
        });
        read.fingerprint = log.fingerprint(read.offset);
    } catch (const std::system_error&) {
        read = LogRead{};
        read.unreadable = true;
    }
    return read;
}

} // namespace brimwell
