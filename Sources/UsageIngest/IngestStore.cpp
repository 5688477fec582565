#include "UsageIngest/IngestStore.hpp"

#include "UsageIngest/LineTailReader.hpp"
#include "UsageIngest/LogLineParser.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <unordered_map>

namespace brimwell {

namespace {

constexpr const char* kCursorLookup = "SELECT inode,size,mtime,byte_offset,last_ts FROM file_cursor WHERE path=?;";
constexpr const char* kEventDeletion = "DELETE FROM usage_event WHERE file_path=?;";
// A copy of a response already stored keeps the first copy's time and takes the larger of
// each count: output grows from copy to copy and the last one holds the final figure.
#define BRIMWELL_EVENT_INSERT                                                                                 \
    "INSERT INTO usage_event(ts,session_id,file_path,model,model_class,input,output,cache_creation,cache_read,"  \
    "effort,response_key)\n"                                                                                     \
    "VALUES(?,?,?,?,?,?,?,?,?,?,?)\n"                                                                             \
    "ON CONFLICT(response_key) DO UPDATE SET input=max(input,excluded.input),output=max(output,excluded.output),\n" \
    "    cache_creation=max(cache_creation,excluded.cache_creation),cache_read=max(cache_read,excluded.cache_read)"
constexpr const char* kEventInsert = BRIMWELL_EVENT_INSERT ";";
// The same, telling which row it wrote, for keeping the events held in memory current.
constexpr const char* kEventInsertReturning =
    BRIMWELL_EVENT_INSERT "\nRETURNING rowid,ts,input,output,cache_creation,cache_read;";
#undef BRIMWELL_EVENT_INSERT
constexpr const char* kAnchorInsert =
    "INSERT OR IGNORE INTO anchor(ts,source,window,kind,used_fraction,resets_at)\n"
    "VALUES(?,?,?,?,?,?);";
constexpr const char* kCursorWrite =
    "INSERT INTO file_cursor(path,inode,size,mtime,byte_offset,last_ts) VALUES(?,?,?,?,?,?)\n"
    "ON CONFLICT(path) DO UPDATE SET inode=excluded.inode,size=excluded.size,\n"
    "    mtime=excluded.mtime,byte_offset=excluded.byte_offset,last_ts=excluded.last_ts;";

// A copy of a response counts as much as the largest figures seen among its copies.
void mergeCounts(UsageEvent& into, const UsageEvent& copy) {
    into.input = std::max(into.input, copy.input);
    into.output = std::max(into.output, copy.output);
    into.cacheCreation = std::max(into.cacheCreation, copy.cacheCreation);
    into.cacheRead = std::max(into.cacheRead, copy.cacheRead);
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

// Steps a write once; a constraint conflict only drops the row, any other failure is the
// database's and ends the sync.
bool stepWrite(SQLiteStmt& stmt) {
    try {
        return stmt.step();
    } catch (const SQLiteError& error) {
        if ((error.code() & 0xff) == SQLITE_CONSTRAINT) return false;
        throw;
    }
}

bool before(const UsageEvent& a, std::int64_t rowidA, const UsageEvent& b, std::int64_t rowidB) {
    if (a.ts < b.ts) return true;
    if (b.ts < a.ts) return false;
    return rowidA < rowidB;
}

} // namespace

// The state of one sync: its prepared statements, counters and what it changed in memory.
struct IngestStore::SyncRun {
    std::unique_ptr<SQLiteStmt> lookup, deletion, eventInsert, eventInsertReturning, anchorInsert, cursorWrite;
    SyncStats stats;
    std::int64_t bytesTotal = 0;
    std::int64_t bytesDone = 0;

    // Maintained only while the events are held in memory.
    bool trackEvents = false;
    bool eventsStale = false;          // rows were deleted: reload
    std::int64_t maxRowidBefore = 0;   // rows above it were inserted by this sync
    std::vector<std::pair<std::int64_t, UsageEvent>> inserted; // by rowid
    std::unordered_map<std::int64_t, std::size_t> insertedIndex;
    struct Merge {
        std::int64_t rowid;
        Date ts;
        std::int64_t counts[4];
    };
    std::vector<Merge> merged; // copies that raised rows stored before this sync
};

namespace {

// A first sync writes tens of megabytes in one transaction; with SQLite's default 2 MB page
// cache the dirty pages spill to the WAL again and again, which costs more than the parsing.
void sizePageCache(SQLiteDB& db) {
    db.exec("PRAGMA cache_size=-65536;"); // KiB
}

} // namespace

IngestStore::IngestStore(const std::filesystem::path& path) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    db_ = std::make_unique<SQLiteDB>(path.string());
    sizePageCache(*db_);
    migrate(*db_);
}

IngestStore::IngestStore(InMemory) {
    db_ = std::make_unique<SQLiteDB>(":memory:");
    sizePageCache(*db_);
    migrate(*db_);
}

IngestStore::~IngestStore() = default;

IngestStore::FileStat IngestStore::fileStat(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return {};
    return {static_cast<std::int64_t>(st.st_size),
            static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9,
            static_cast<std::int64_t>(st.st_ino)};
}

SyncStats IngestStore::sync(const std::vector<std::filesystem::path>& files, const ProgressHandler& progress) {
    std::lock_guard lock(mutex_);
    const bool reingest = meta("reingest_pending") == std::optional<std::string>("1");

    SyncRun run;
    // One stat per file serves both the total and the file's own turn: on an idle pass the
    // stats are most of the work.
    std::vector<FileStat> stats;
    stats.reserve(files.size());
    for (const auto& file : files) {
        stats.push_back(fileStat(file));
        run.bytesTotal = saturatingAdd(run.bytesTotal, stats.back().size);
    }
    run.lookup = db_->prepare(kCursorLookup);
    run.deletion = db_->prepare(kEventDeletion);
    run.eventInsert = db_->prepare(kEventInsert);
    run.eventInsertReturning = db_->prepare(kEventInsertReturning);
    run.anchorInsert = db_->prepare(kAnchorInsert);
    run.cursorWrite = db_->prepare(kCursorWrite);
    run.trackEvents = eventsLoaded_;
    if (run.trackEvents) {
        auto max = db_->prepare("SELECT max(rowid) FROM usage_event;");
        if (max->step()) run.maxRowidBefore = max->columnInt64(0);
    }

    db_->exec("BEGIN IMMEDIATE;");
    try {
        for (std::size_t i = 0; i < files.size(); ++i) {
            const bool unchanged = syncFile(run, files[i], stats[i], reingest);
            if (progress && (unchanged || i % 8 == 0 || i + 1 == files.size())) progress({run.bytesDone, run.bytesTotal, false});
        }
        db_->exec("COMMIT;");
    } catch (...) {
        try {
            db_->exec("ROLLBACK;");
        } catch (...) {
        }
        throw;
    }
    if (reingest) clearMeta("reingest_pending");
    if (run.trackEvents) applyToEvents(run);
    if (progress) progress({run.bytesTotal, run.bytesTotal, true});
    return run.stats;
}

void IngestStore::insertEvent(SyncRun& run, ParsedLine& parsed, const std::string& path) {
    const UsageEvent& e = parsed.usage;
    SQLiteStmt& s = run.trackEvents ? *run.eventInsertReturning : *run.eventInsert;
    s.reset();
    s.bind(1, e.ts.secondsSince1970());
    s.bind(2, std::string_view(e.sessionId));
    s.bind(3, std::string_view(path));
    s.bind(4, std::string_view(e.model));
    s.bind(5, rawValue(e.modelClass));
    s.bind(6, e.input);
    s.bind(7, e.output);
    s.bind(8, e.cacheCreation);
    s.bind(9, e.cacheRead);
    s.bind(10, e.effort ? std::optional(rawValue(*e.effort)) : std::nullopt);
    if (parsed.responseKey) s.bind(11, static_cast<std::int64_t>(*parsed.responseKey));
    else s.bindNull(11);
    if (stepWrite(s) && run.trackEvents) {
        // The row as stored: new, or an earlier copy raised by this one.
        const std::int64_t rowid = s.columnInt64(0);
        UsageEvent stored = e;
        stored.input = s.columnInt64(2);
        stored.output = s.columnInt64(3);
        stored.cacheCreation = s.columnInt64(4);
        stored.cacheRead = s.columnInt64(5);
        if (rowid > run.maxRowidBefore) {
            auto [it, fresh] = run.insertedIndex.try_emplace(rowid, run.inserted.size());
            if (fresh) run.inserted.emplace_back(rowid, std::move(parsed.usage));
            UsageEvent& held = run.inserted[it->second].second;
            mergeCounts(held, stored);
        } else {
            run.merged.push_back({rowid, Date::since1970(s.columnDouble(1)),
                                  {stored.input, stored.output, stored.cacheCreation, stored.cacheRead}});
        }
    }
    s.reset();
}

void IngestStore::insertAnchor(SyncRun& run, const Anchor& a) {
    SQLiteStmt& s = *run.anchorInsert;
    s.reset();
    s.bind(1, a.ts.secondsSince1970());
    s.bind(2, rawValue(a.source));
    s.bind(3, rawValue(a.window));
    s.bind(4, rawValue(a.kind));
    s.bind(5, a.usedFraction);
    s.bind(6, a.resetsAt ? std::optional(a.resetsAt->secondsSince1970()) : std::nullopt);
    stepWrite(s);
    s.reset();
}

bool IngestStore::syncFile(SyncRun& run, const std::filesystem::path& file, const FileStat& now, bool reingest) {
    run.stats.filesScanned += 1;
    std::error_code absoluteError;
    const std::filesystem::path absolute = file.is_absolute() ? file : std::filesystem::absolute(file, absoluteError);
    const std::string path = absolute.string();

    struct Cursor {
        std::int64_t inode, size, offset;
        double lastTs;
    };
    // A failed lookup is the database's failure: taking it for "no cursor" would read the
    // log again on top of its stored events.
    std::optional<Cursor> cursor;
    run.lookup->reset();
    run.lookup->bind(1, std::string_view(path));
    if (run.lookup->step()) {
        cursor = Cursor{run.lookup->columnInt64(0), run.lookup->columnInt64(1), run.lookup->columnInt64(3),
                        run.lookup->columnDouble(4)};
    }
    run.lookup->reset();

    std::int64_t start = 0;
    double lastTs = cursor ? cursor->lastTs : 0;
    bool deleteEvents = false;
    bool restarted = false;
    if (reingest) {
        deleteEvents = restarted = true;
    } else if (!cursor) {
        restarted = true;
    } else if (cursor->inode != now.inode || cursor->offset < 0 || cursor->size < 0) {
        // Another file at the path, or a cursor this store never writes: start it over.
        deleteEvents = restarted = true;
    } else if (now.size < cursor->size || now.size < cursor->offset) {
        // Shrunk (also below the offset it was read to): the old content is gone.
        deleteEvents = restarted = true;
    } else {
        start = cursor->offset;
    }
    // Only a continued cursor may be skipped: a restarted one is rewritten even when there is
    // nothing to read, or a file that shrank to nothing would later resume at its stale offset.
    if (!restarted && now.size == start) {
        run.bytesDone = saturatingAdd(run.bytesDone, now.size);
        return true;
    }

    // Read first, write after: a log that fails halfway leaves the database untouched
    // without a savepoint per file (which doubles the cost of a first sync). What is held
    // meanwhile is the file's new events and anchors, not its bytes.
    std::vector<ParsedLine> found;
    std::optional<std::size_t> lastUsage;
    std::int64_t usageLines = 0, anchorLines = 0;
    std::uint64_t offset = static_cast<std::uint64_t>(start);
    try {
        LineTailReader reader{absolute, static_cast<std::uint64_t>(start), LineTailReader::defaultChunkSize};
        offset = reader.read([&](std::string_view line) {
            ParsedLine parsed = LogLineParser::parsePadded(line);
            if (parsed.kind == ParsedLine::Kind::usage) {
                usageLines += 1;
                lastTs = std::max(lastTs, parsed.usage.ts.secondsSince1970());
                // The copies of one response follow each other: merge them here rather than
                // through the database.
                if (parsed.responseKey && lastUsage && found[*lastUsage].responseKey == parsed.responseKey) {
                    mergeCounts(found[*lastUsage].usage, parsed.usage);
                    return;
                }
                lastUsage = found.size();
                found.push_back(std::move(parsed));
            } else if (parsed.kind == ParsedLine::Kind::anchor) {
                anchorLines += 1;
                found.push_back(std::move(parsed));
            }
        });
    } catch (const std::system_error&) {
        // The log itself failed (gone, not a regular file, unreadable): it keeps its events
        // and cursor, and one bad entry holds back no other log. Only the rebuild after a
        // migration differs: its old rows are the ones the rebuild exists to replace, so they
        // go with the cursor, and the log is read whole once it can be read again.
        if (reingest) forgetFile(run, path);
        run.stats.filesUnreadable += 1;
        run.bytesDone = saturatingAdd(run.bytesDone, now.size);
        return false;
    }

    if (deleteEvents) deleteFileEvents(run, path);
    for (ParsedLine& parsed : found) {
        if (parsed.kind == ParsedLine::Kind::usage) insertEvent(run, parsed, path);
        else insertAnchor(run, parsed.anchor);
    }

    SQLiteStmt& w = *run.cursorWrite;
    w.reset();
    w.bind(1, std::string_view(path));
    w.bind(2, now.inode);
    w.bind(3, now.size);
    w.bind(4, now.mtime);
    w.bind(5, static_cast<std::int64_t>(std::min<std::uint64_t>(offset, INT64_MAX)));
    w.bind(6, lastTs);
    w.step();
    w.reset();

    run.stats.eventsInserted += usageLines;
    run.stats.anchorsInserted += anchorLines;
    run.stats.bytesRead = saturatingAdd(run.stats.bytesRead, static_cast<std::int64_t>(offset) - start);
    if (!found.empty()) run.stats.filesChanged += 1;
    run.bytesDone = saturatingAdd(run.bytesDone, now.size);
    return false;
}

void IngestStore::deleteFileEvents(SyncRun& run, const std::string& path) {
    run.deletion->reset();
    run.deletion->bind(1, std::string_view(path));
    run.deletion->step();
    if (db_->changes() > 0) run.eventsStale = true;
    run.deletion->reset();
}

void IngestStore::forgetFile(SyncRun& run, const std::string& path) {
    deleteFileEvents(run, path);
    auto cursorDeletion = db_->prepare("DELETE FROM file_cursor WHERE path=?;");
    cursorDeletion->bind(1, std::string_view(path));
    cursorDeletion->step();
}

void IngestStore::applyToEvents(SyncRun& run) {
    if (run.eventsStale) {
        eventsLoaded_ = false;
        events_.reset();
        rowids_.clear();
        return;
    }
    if (run.inserted.empty() && run.merged.empty()) return;
    // Callers may still hold the list they were given; they keep it unchanged.
    if (events_.use_count() > 1) events_ = std::make_shared<std::vector<UsageEvent>>(*events_);
    std::vector<UsageEvent>& events = *events_;

    for (const auto& m : run.merged) {
        // A merged row keeps its time, so it is found where it has always been.
        std::size_t lo = 0, hi = events.size();
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            if (events[mid].ts < m.ts || (events[mid].ts == m.ts && rowids_[mid] < m.rowid)) lo = mid + 1;
            else hi = mid;
        }
        if (lo < events.size() && rowids_[lo] == m.rowid) {
            events[lo].input = m.counts[0];
            events[lo].output = m.counts[1];
            events[lo].cacheCreation = m.counts[2];
            events[lo].cacheRead = m.counts[3];
        }
    }

    auto& added = run.inserted;
    std::sort(added.begin(), added.end(),
              [](const auto& a, const auto& b) { return before(a.second, a.first, b.second, b.first); });
    std::vector<UsageEvent> mergedEvents;
    std::vector<std::int64_t> mergedRowids;
    mergedEvents.reserve(events.size() + added.size());
    mergedRowids.reserve(events.size() + added.size());
    std::size_t i = 0, j = 0;
    while (i < events.size() || j < added.size()) {
        if (j == added.size() || (i < events.size() && !before(added[j].second, added[j].first, events[i], rowids_[i]))) {
            mergedEvents.push_back(std::move(events[i]));
            mergedRowids.push_back(rowids_[i]);
            ++i;
        } else {
            mergedEvents.push_back(std::move(added[j].second));
            mergedRowids.push_back(added[j].first);
            ++j;
        }
    }
    events = std::move(mergedEvents);
    rowids_ = std::move(mergedRowids);
}

} // namespace brimwell
