#include "UsageIngest/IngestStore.hpp"

#include "UsageIngest/CopiesColumn.hpp"
#include "UsageIngest/EventLoad.hpp"
#include "UsageIngest/EventRows.hpp"
#include "UsageIngest/FirstSync.hpp"
#include "UsageIngest/KeyIndex.hpp"
#include "UsageIngest/LineTailReader.hpp"
#include "UsageIngest/LogLineParser.hpp"
#include "UsageIngest/OrderedReads.hpp"
#include "UsageIngest/StoreRoom.hpp"

#include <malloc.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace brimwell {

namespace {

// The statements a sync runs again and again, each prepared once a sync.
struct SyncStatements {
    std::unique_ptr<SQLiteStmt> cursorLookup, cursorWrite, eventDeletion, eventInsert, responseLookup, responseUpdate,
        sharedLookup, anchorInsert;
};

struct StatementSql {
    std::unique_ptr<SQLiteStmt> SyncStatements::*statement;
    const char* sql;
};

constexpr StatementSql kSyncStatements[] = {
    {&SyncStatements::cursorLookup,
     "SELECT inode,size,mtime,byte_offset,last_ts,fingerprint FROM file_cursor WHERE path=?;"},
    {&SyncStatements::cursorWrite,
     "INSERT INTO file_cursor(path,inode,size,mtime,byte_offset,last_ts,fingerprint) VALUES(?,?,?,?,?,?,?)\n"
     "ON CONFLICT(path) DO UPDATE SET inode=excluded.inode,size=excluded.size,\n"
     "    mtime=excluded.mtime,byte_offset=excluded.byte_offset,last_ts=excluded.last_ts,\n"
     "    fingerprint=excluded.fingerprint;"},
    {&SyncStatements::eventDeletion, "DELETE FROM usage_event WHERE file_id=?;"},
    {&SyncStatements::eventInsert,
     "INSERT INTO usage_event(ts,session_label,file_id,model_label,model_class,input,output,cache_creation,cache_read,"
     "effort,response_key)\n"
     "VALUES(?,?,?,?,?,?,?,?,?,?,?);"},
    {&SyncStatements::responseLookup,
     "SELECT rowid,file_id,ts,input,output,cache_creation,cache_read,copies FROM usage_event WHERE response_key=?;"},
    {&SyncStatements::responseUpdate,
     "UPDATE usage_event SET file_id=?,ts=?,input=?,output=?,cache_creation=?,cache_read=?,copies=? WHERE rowid=?;"},
    // Rows whose copies may name the log (see idBytes).
    {&SyncStatements::sharedLookup,
     "SELECT rowid,file_id,ts,copies FROM usage_event WHERE copies IS NOT NULL AND instr(copies,?)>0;"},
    {&SyncStatements::anchorInsert,
     "INSERT OR IGNORE INTO anchor(ts,source,window,kind,used_fraction,resets_at)\n"
     "VALUES(?,?,?,?,?,?);"},
};

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

// Steps a write once; true when the row was written. A constraint conflict only drops the
// row, any other failure is the database's and ends the sync.
bool stepWrite(SQLiteStmt& stmt) {
    try {
        stmt.step();
        return true;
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

// The place of the first event in `events` (their rowids beside them, in the list's order)
// that is not before the row (ts, rowid) in that order (see before()).
std::size_t placeOf(const EventSeries& events, const std::vector<std::int64_t>& rowids, Date ts, std::int64_t rowid) {
    std::size_t lo = 0, hi = events.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const Date at = events[mid].ts;
        if (at < ts || (!(ts < at) && rowids[mid] < rowid)) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// Rewrites a stored response row through the prepared update: the log it names, its time,
// its counts and its holders.
void updateResponse(SQLiteStmt& u, std::int64_t rowid, std::int64_t owner, double ts, const Counts& counts,
                    std::optional<std::string_view> copies) {
    u.reset();
    u.bind(1, owner);
    u.bind(2, ts);
    for (std::size_t i = 0; i < counts.size(); ++i) u.bind(3 + static_cast<int>(i), counts[i]);
    bindBlob(u, 7, copies);
    u.bind(8, rowid);
    u.step();
    u.reset();
}

} // namespace

// A stored response row found by its key. `owner` is the log its row names.
struct IngestStore::StoredRow {
    std::int64_t rowid = 0;
    std::int64_t owner = 0;
    double ts = 0;
    Counts counts{};
    std::optional<std::string> copies;
};

// The state of one sync: its prepared statements, counters and what it changed in memory.
struct IngestStore::SyncRun {
    SyncStatements sql;
    SyncStats stats;
    std::optional<RowNumbers> numbers;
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
        Counts counts;
    };
    std::vector<Merge> merged; // copies that raised rows stored before this sync

    // Present during a first sync (see FirstSync), with the list it stored and its rowids.
    std::optional<FirstSync> firstSync;
    EventList firstEvents;
    std::vector<std::int64_t> firstRowids;
};

// What a sync does with one log, decided from its stored cursor before any byte is read.
struct IngestStore::LogPlan {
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
struct IngestStore::LogRead {
    bool unreadable = false;
    bool restarted = false;      // read from byte 0 although the plan continued
    std::uint64_t offset = 0;    // the new cursor
    std::optional<std::uint64_t> fingerprint;
    double lastTs = 0;
    std::vector<ParsedLine> found; // usage events (copies within the log merged) and anchors
    std::int64_t usageLines = 0, anchorLines = 0;
};

namespace {

// Below this many bytes to read, a sync reads on its own thread: starting workers would cost
// more than they save.
constexpr std::int64_t kParallelReadBytes = 1 << 20;

// How many logs the readers may run ahead of the writer. What a read holds is the log's
// events and anchors, not its bytes, but in a long history those add up: 256 logs ahead held
// 35 MB at three million events. A few per reader keep them all busy.
constexpr std::size_t kReadAhead = 64;

// Pages of a new database. With SQLite's 4 KiB, committing a first sync writes thousands of
// WAL frames one system call each, which cost more than the rows; larger pages also read back
// faster. A database created with other pages keeps them.
constexpr int kPageSize = 32'768;

// Up to this many events the unique index on the response key (about 21 bytes an entry) takes
// at most half the page cache of a sync (sizePageCache), so it can be kept there whole.
constexpr std::size_t kWarmIndexRows = 1'500'000;

// A WAL that grew past this is cut back to it once checkpointed, rather than kept at the
// size of the largest transaction (a first sync's). It is above what the passes that store
// lines fill between two checkpoints (SQLite's 1,000 pages of 32 KiB, plus the pass that
// crosses them): a WAL cut below that would grow again block by block after every
// checkpoint, and each pass's frames would cost new file blocks instead of overwriting old.
constexpr const char* kWalLimit = "PRAGMA journal_size_limit=50331648;"; // 48 MiB

} // namespace

void IngestStore::sizePageCache(SQLiteDB& db) {
    // A sync that adds rows to a large store places index entries all over their indexes;
    // with SQLite's default 2 MB page cache the dirty pages spill to the WAL again and again.
    // A first sync needs far less (see FirstSync).
    db.exec("PRAGMA cache_size=-65536;"); // KiB
}

IngestStore::IngestStore(const std::filesystem::path& path) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    auto opened = StoreRoom::open(path.string(), kPageSize);
    db_ = std::move(opened.db);
    std::error_code error;
    // No other connection reads beside one that keeps the WAL's index to itself.
    if (opened.walIndex == SQLiteDB::WalIndex::sharedFile) path_ = std::filesystem::absolute(path, error).string();
    sizePageCache(*db_);
    db_->exec(kWalLimit);
    migrate(*db_);
    compactPending_ = meta("compact_pending") == std::optional<std::string>("1");
    compactIfPending();
}

IngestStore::IngestStore(InMemory) {
    db_ = std::make_unique<SQLiteDB>(":memory:", kPageSize, SQLiteDB::Locking::byCaller);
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

void IngestStore::finishFirstSync() {
    std::lock_guard lock(mutex_);
    finishFirstSyncLocked();
}

void IngestStore::finishFirstSyncLocked() {
    if (!firstSyncUnfinished_) return;
    // The sync's cache pages, the events it held and the readers' results are freed by now, but
    // the C library keeps freed memory for reuse; a tray app holding the list for good should
    // not hold that beside it.
    sqlite3_db_release_memory(db_->handle());
    responseIndexWarm_ = false; // its pages went with the cache
    ::malloc_trim(0);
    FirstSync::buildIndexes(*db_);
    // Its pages go from the WAL into the database file; a reader in the way only postpones it.
    db_->exec("PRAGMA wal_checkpoint(PASSIVE);");
    firstSyncUnfinished_ = false;
}

SyncStats IngestStore::sync(const std::vector<std::filesystem::path>& files, const ProgressHandler& progress,
                            const FirstSyncHandler& handOver) {
    std::lock_guard lock(mutex_);
    finishFirstSyncLocked();
    compactIfPending();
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
    for (const auto& [statement, sql] : kSyncStatements) run.sql.*statement = db_->prepare(sql);
    run.numbers.emplace(*db_);
    run.trackEvents = eventsLoaded_;
    if (run.trackEvents) {
        auto max = db_->prepare("SELECT max(rowid) FROM usage_event;");
        if (max->step()) run.maxRowidBefore = max->columnInt64(0);
    }

    StoreRoom::Attempt storing(*db_, StoreRoom::Step::storing, 0);
    db_->exec("BEGIN IMMEDIATE;");
    try {
        readAndStore(run, files, stats, reingest, progress);
        if (run.firstSync) storeFirstSync(run, handOver);
        db_->exec("COMMIT;");
    } catch (...) {
        const bool firstSync = run.firstSync.has_value();
        run.firstSync.reset();
        try {
            db_->exec("ROLLBACK;");
        } catch (...) {
        }
        if (firstSync) putConnectionBack();
        // Nothing is kept of what did not fit: the cursors stayed where they were, and the log
        // gives back the room it took.
        storing.failed(firstSync ? StoreRoom::Hold::no : StoreRoom::Hold::untilMoreRoom);
    }
    storing.succeeded();
    if (reingest) clearMeta("reingest_pending");
    if (run.firstSync) {
        run.firstSync.reset();
        // The list the sync made is the table's content.
        events_ = std::move(run.firstEvents);
        rowids_ = std::move(run.firstRowids);
        eventsLoaded_ = true;
        putConnectionBack();
        firstSyncUnfinished_ = true;
    } else if (run.trackEvents) {
        try {
            applyToEvents(run);
        } catch (const std::exception&) {
            // The sync is committed; a list that could not follow it (out of memory) is dropped
            // whole, rowids with it, so the next read loads the database's rows instead of
            // handing out a list short of them or rowids that no longer match it.
            run.eventsStale = true;
            applyToEvents(run);
        }
    }
    if (progress) progress({run.bytesTotal, run.bytesTotal, true});
    return run.stats;
}

void IngestStore::readAndStore(SyncRun& run, const std::vector<std::filesystem::path>& files,
                               const std::vector<FileStat>& stats, bool reingest, const ProgressHandler& progress) {
    std::vector<LogPlan> plans;
    plans.reserve(files.size());
    std::vector<std::size_t> toRead;
    std::int64_t bytesToRead = 0;
    std::unordered_set<std::string_view> listed;
    for (std::size_t i = 0; i < files.size(); ++i) {
        planFile(run, files[i], stats[i], reingest, plans.emplace_back());
        if (plans.back().skip) continue;
        // A log listed twice is read once: the second read would store it again.
        if (!listed.insert(plans.back().path).second) {
            plans.back().skip = true;
            continue;
        }
        toRead.push_back(i);
        bytesToRead = saturatingAdd(bytesToRead, stats[i].size - plans.back().start);
    }
    bool intoEmptyTable = false;
    if (!toRead.empty()) {
        auto any = db_->prepare("SELECT EXISTS(SELECT 1 FROM usage_event);");
        intoEmptyTable = any->step() && any->columnInt64(0) == 0;
    }
    if (intoEmptyTable) run.firstSync.emplace(*db_);
    // Reading and parsing is most of a large sync and needs no database: worker threads do it
    // while this thread, the database's one writer, stores what they found.
    const std::size_t workers = toRead.size() > 1 && bytesToRead >= kParallelReadBytes ? workerThreads(8) : 0;
    WorkerPool pool(std::min(workers, toRead.size()));
    OrderedReads<LogRead> reads(toRead.size(), kReadAhead, [&](std::size_t k) { return readFile(plans[toRead[k]]); });
    reads.run(pool, [&] {
        std::size_t taken = 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            run.stats.filesScanned += 1;
            const LogPlan& plan = plans[i];
            if (!plan.skip) {
                LogRead read = reads.take(taken++);
                commitFile(run, plan, read, reingest);
            }
            run.bytesDone = saturatingAdd(run.bytesDone, stats[i].size);
            if (progress && (plan.skip || i % 8 == 0 || i + 1 == files.size()))
                progress({run.bytesDone, run.bytesTotal, false});
        }
    });
}

void IngestStore::storeFirstSync(SyncRun& run, const FirstSyncHandler& handOver) {
    run.firstEvents = run.firstSync->store(*db_, *run.numbers, [&](const EventList& events) {
        if (handOver) handOver(events, readAnchors());
    });
    // Each row's number is its place in the list. Made before the commit: once the rows are
    // in, the list must follow them without a failure on the way. With room for the rowids of
    // later syncs (see the load).
    run.firstRowids.reserve(run.firstEvents->size() + run.firstEvents->size() / 4);
    run.firstRowids.resize(run.firstEvents->size());
    std::iota(run.firstRowids.begin(), run.firstRowids.end(), std::int64_t{1});
}

void IngestStore::putConnectionBack() {
    try {
        sizePageCache(*db_);
        db_->exec("PRAGMA wal_autocheckpoint=1000;");
    } catch (const SQLiteError&) {
    }
}

void IngestStore::planFile(SyncRun& run, const std::filesystem::path& file, const FileStat& now, bool reingest,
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

    struct Cursor {
        std::int64_t inode, size, offset;
        double mtime, lastTs;
        std::optional<std::uint64_t> fingerprint;
    };
    // A failed lookup is the database's failure: taking it for "no cursor" would read the
    // log again on top of its stored events.
    std::optional<Cursor> cursor;
    SQLiteStmt& lookup = *run.sql.cursorLookup;
    lookup.reset();
    lookup.bind(1, plan.path);
    if (lookup.step()) {
        cursor = Cursor{lookup.columnInt64(0), lookup.columnInt64(1), lookup.columnInt64(3),
                        lookup.columnDouble(2), lookup.columnDouble(4), std::nullopt};
        if (!lookup.columnIsNull(5)) cursor->fingerprint = static_cast<std::uint64_t>(lookup.columnInt64(5));
    }
    lookup.reset();

    plan.lastTs = cursor ? cursor->lastTs : 0;
    if (reingest) {
        plan.restart = true;
    } else if (!cursor) {
        // Never read: from byte 0, with nothing stored to delete.
    } else if (cursor->inode != now.inode || cursor->offset < 0 || cursor->size < 0) {
        // Another file at the path, or a cursor this store never writes: start it over.
        plan.restart = true;
    } else if (now.size < cursor->size || now.size < cursor->offset) {
        // Shrunk (also below the offset it was read to): the old content is gone.
        plan.restart = true;
    } else if (now.size == cursor->offset && now.mtime == cursor->mtime) {
        plan.skip = true;
    } else {
        // Grown, or rewritten to the same size: continue only while the bytes already read
        // are still there. A file number is no identity: Linux hands a freed one to the next
        // new file at once.
        plan.start = cursor->offset;
        plan.verify = plan.start > 0;
        plan.expectFingerprint = cursor->fingerprint;
    }
    if (!plan.skip) warmResponseIndex();
}

void IngestStore::warmResponseIndex() {
    // Only the running app's passes, which keep the events loaded, come back again and again.
    if (responseIndexWarm_ || !eventsLoaded_ || !events_) return;
    responseIndexWarm_ = true;
    if (events_->size() > kWarmIndexRows) return;
    // Every line a pass stores looks its random key up in the unique index and puts it into
    // another leaf: left to those lookups, each of the next dozens of passes reads most of its
    // hundred-odd leaves from the file one by one. Read once, in order, the index stays in the
    // page cache, which the passes would fill with it anyway. A first sync drops the index
    // for a while; there is nothing to read then.
    auto present = db_->prepare("SELECT 1 FROM sqlite_master WHERE type='index' AND name='ux_event_response';");
    if (present->step()) db_->exec("SELECT count(*) FROM usage_event INDEXED BY ux_event_response;");
}

IngestStore::LogRead IngestStore::readFile(const LogPlan& plan) {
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

void IngestStore::commitFile(SyncRun& run, const LogPlan& plan, LogRead& read, bool reingest) {
    if (read.unreadable) {
        // The log itself failed (gone, not a regular file, unreadable): it keeps its events
        // and cursor, and one bad entry holds back no other log. Only the rebuild after a
        // migration differs: its old rows are the ones the rebuild exists to replace, so they
        // go with the cursor, and the log is read whole once it can be read again.
        if (reingest) forgetFile(run, plan.path);
        run.stats.filesUnreadable += 1;
        return;
    }
    // A log gets its number when it first has events to store.
    const bool hasEvents = std::any_of(read.found.begin(), read.found.end(),
                                       [](const ParsedLine& p) { return p.kind == ParsedLine::Kind::usage; });
    const std::int64_t fileId = run.numbers->fileId(plan.path, hasEvents ? RowNumbers::Missing::create : RowNumbers::Missing::zero);
    // A first sync's table held nothing of this log before (each log is read once a sync).
    if ((plan.restart || read.restarted) && !run.firstSync && fileId != 0) deleteFileEvents(run, fileId);
    for (std::size_t i = 0; i < read.found.size(); ++i) {
        ParsedLine& parsed = read.found[i];
        if (run.firstSync) {
            constexpr std::size_t ahead = 8;
            if (i + ahead < read.found.size() && read.found[i + ahead].responseKey)
                run.firstSync->prefetch(*read.found[i + ahead].responseKey);
        }
        if (parsed.kind != ParsedLine::Kind::usage) insertAnchor(run, parsed.anchor);
        else if (run.firstSync) run.firstSync->add(parsed.usage, parsed.responseKey, fileId);
        else storeEvent(run, parsed, fileId);
    }

    SQLiteStmt& w = *run.sql.cursorWrite;
    w.reset();
    w.bind(1, plan.path);
    w.bind(2, plan.now.inode);
    w.bind(3, plan.now.size);
    w.bind(4, plan.now.mtime);
    w.bind(5, static_cast<std::int64_t>(std::min<std::uint64_t>(read.offset, INT64_MAX)));
    w.bind(6, read.lastTs);
    if (read.fingerprint) w.bind(7, static_cast<std::int64_t>(*read.fingerprint));
    else w.bindNull(7);
    w.step();
    w.reset();

    const std::int64_t start = read.restarted ? 0 : plan.start;
    run.stats.eventsInserted += read.usageLines;
    run.stats.anchorsInserted += read.anchorLines;
    run.stats.bytesRead = saturatingAdd(run.stats.bytesRead, static_cast<std::int64_t>(read.offset) - start);
    if (!read.found.empty()) run.stats.filesChanged += 1;
}

void IngestStore::storeEvent(SyncRun& run, ParsedLine& parsed, std::int64_t fileId) {
    const UsageEvent& e = parsed.usage;
    if (parsed.responseKey) {
        SQLiteStmt& q = *run.sql.responseLookup;
        q.reset();
        q.bind(1, static_cast<std::int64_t>(*parsed.responseKey));
        if (q.step()) {
            StoredRow row;
            row.rowid = q.columnInt64(0);
            row.owner = q.columnInt64(1);
            row.ts = q.columnDouble(2);
            row.counts = {q.columnInt64(3), q.columnInt64(4), q.columnInt64(5), q.columnInt64(6)};
            if (auto blob = columnBlob(q, 7)) row.copies = std::string(*blob);
            q.reset();
            mergeIntoRow(run, row, e, fileId);
            return;
        }
        q.reset();
    }

    sqlite3_stmt* s = run.sql.eventInsert->stmt();
    const std::int64_t session = run.numbers->labelId(e.sessionId), model = run.numbers->labelId(e.model);
    sqlite3_reset(s);
    if (bindEvent(s, 1, e, session, fileId, model, parsed.responseKey) != SQLITE_OK)
        throw SQLiteError(sqlite3_errmsg(db_->handle()), SQLITE_ERROR);
    const bool stored = stepWrite(*run.sql.eventInsert);
    sqlite3_reset(s);
    if (!stored) return;
    const std::int64_t rowid = db_->lastInsertRowid();
    if (run.trackEvents) {
        run.insertedIndex.emplace(rowid, run.inserted.size());
        run.inserted.emplace_back(rowid, std::move(parsed.usage));
    }
}

void IngestStore::mergeIntoRow(SyncRun& run, StoredRow& row, const UsageEvent& copy, std::int64_t fileId) {
    // A row that notes its holders has them in its copies column (a column this store cannot
    // read notes the row's own copy alone).
    std::vector<Holder> holders;
    if (row.copies) holders = decodeHolders(*row.copies).value_or(std::vector<Holder>{});
    if (row.copies && holders.empty()) holders.push_back({row.owner, row.ts, row.counts});
    ResponseRow merged{row.owner, row.ts, row.counts, row.copies.has_value()};
    mergeCopy(merged, Holder{fileId, copy.ts.secondsSince1970(), countsOf(copy)},
              [&](const Holder& h) { noteHolder(holders, h); });
    const Counts counts = merged.counts;
    std::optional<std::string> copies = row.copies;
    if (merged.notesHolders) copies = encodeHolders(holders);
    if (counts == row.counts && copies == row.copies) return;

    updateResponse(*run.sql.responseUpdate, row.rowid, row.owner, row.ts, counts, copies);
    row.counts = counts;
    row.copies = std::move(copies);

    if (!run.trackEvents) return;
    if (row.rowid > run.maxRowidBefore) {
        auto it = run.insertedIndex.find(row.rowid);
        if (it != run.insertedIndex.end()) setCounts(run.inserted[it->second].second, counts);
    } else {
        run.merged.push_back({row.rowid, Date::since1970(row.ts), counts});
    }
}

void IngestStore::insertAnchor(SyncRun& run, const Anchor& a) {
    SQLiteStmt& s = *run.sql.anchorInsert;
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

void IngestStore::deleteFileEvents(SyncRun& run, std::int64_t fileId) {
    // Shared responses first: the ones this log held go back to what the other holders hold,
    // and the ones it owned pass to another holder.
    struct Change {
        std::int64_t rowid;
        Holder owner;
        Counts counts;
        std::optional<std::string> copies;
    };
    std::vector<Change> changes;
    SQLiteStmt& q = *run.sql.sharedLookup;
    q.reset();
    const std::string fileBytes = idBytes(fileId);
    bindBlob(q, 1, fileBytes);
    while (q.step()) {
        auto holders = decodeHolders(columnBlob(q, 3).value_or(std::string_view()));
        if (!holders) continue;
        const auto mine = std::remove_if(holders->begin(), holders->end(), [&](const Holder& h) { return h.file == fileId; });
        if (mine == holders->end()) continue;
        holders->erase(mine, holders->end());
        if (holders->empty()) continue; // only this log held it: it goes with the log's rows
        Change change{q.columnInt64(0), {q.columnInt64(1), q.columnDouble(2), {}}, {}, {}};
        if (change.owner.file == fileId) {
            const auto earliest = std::min_element(holders->begin(), holders->end(),
                                                   [](const Holder& a, const Holder& b) { return a.ts < b.ts; });
            change.owner = {earliest->file, earliest->ts, {}};
        }
        change.counts = holders->front().counts;
        for (const Holder& h : *holders) change.counts = maxCounts(change.counts, h.counts);
        if (holders->size() > 1) change.copies = encodeHolders(*holders);
        changes.push_back(std::move(change));
    }
    q.reset();
    for (const Change& c : changes) {
        updateResponse(*run.sql.responseUpdate, c.rowid, c.owner.file, c.owner.ts, c.counts, c.copies);
        run.eventsStale = true;
    }

    run.sql.eventDeletion->reset();
    run.sql.eventDeletion->bind(1, fileId);
    run.sql.eventDeletion->step();
    if (db_->changes() > 0) run.eventsStale = true;
    run.sql.eventDeletion->reset();
}

void IngestStore::forgetFile(SyncRun& run, std::string_view path) {
    if (const std::int64_t fileId = run.numbers->fileId(path, RowNumbers::Missing::zero)) deleteFileEvents(run, fileId);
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
    // The list is never changed in place: a caller may be reading the one it was given on
    // another thread, and a count of its holders orders no memory, so even a list that seems
    // held by the store alone may still be in a reader's hands. The next list shares every
    // chunk this sync left alone; new lines are recent, so that is all but the last few.
    // The rowids are the store's own and change in place.
    const EventSeries& events = *events_;
    auto& added = run.inserted;
    std::sort(added.begin(), added.end(),
              [](const auto& a, const auto& b) { return before(a.second, a.first, b.second, b.first); });
    EventSeries next = events;
    if (!added.empty()) {
        // Everything before the first new row's place stays where it is.
        const std::size_t from = placeOf(events, rowids_, added.front().second.ts, added.front().first);
        std::vector<UsageEvent> tail;
        std::vector<std::int64_t> tailRowids;
        tail.reserve(events.size() - from + added.size());
        tailRowids.reserve(tail.capacity());
        std::size_t i = from, j = 0;
        while (i < events.size() || j < added.size()) {
            if (j == added.size() || (i < events.size() && !before(added[j].second, added[j].first, events[i], rowids_[i]))) {
                tail.push_back(events[i]);
                tailRowids.push_back(rowids_[i]);
                ++i;
            } else {
                tail.push_back(std::move(added[j].second));
                tailRowids.push_back(added[j].first);
                ++j;
            }
        }
        next = events.replacedFrom(from, tail);
        rowids_.resize(from);
        rowids_.insert(rowids_.end(), tailRowids.begin(), tailRowids.end());
    }

    std::vector<std::pair<std::size_t, UsageEvent>> changes;
    for (const auto& m : run.merged) {
        // A merged row keeps its time, so it is found where it has always been.
        const std::size_t lo = placeOf(next, rowids_, m.ts, m.rowid);
        if (lo < next.size() && rowids_[lo] == m.rowid) {
            UsageEvent changed = next[lo];
            setCounts(changed, m.counts);
            changes.emplace_back(lo, changed);
        }
    }
    if (!changes.empty()) next = next.withChanged(changes);
    events_ = std::make_shared<const EventSeries>(std::move(next));
}

// Reading events and anchors back. The events are kept in memory after the first read.

void IngestStore::ensureEventsLoaded() {
    if (eventsLoaded_) return;
    // The load ends by handing the page cache's memory back, the unique index's pages with it.
    responseIndexWarm_ = false;
    // A scan of the whole table would fill the page cache sized for syncs, tens of megabytes
    // the app would then carry for nothing: read through a small one.
    db_->exec("PRAGMA cache_size=-2048;");
    struct CacheBack {
        SQLiteDB& db;
        ~CacheBack() {
            try {
                sizePageCache(db);
            } catch (...) {
            }
            sqlite3_db_release_memory(db.handle());
        }
    } cacheBack{*db_};
    // Nothing writes meanwhile: the store holds its lock.
    LoadedEvents loaded = loadEvents(*db_, path_);
    events_ = std::make_shared<const EventSeries>(std::move(loaded.events));
    rowids_ = std::move(loaded.rowids);
    eventsLoaded_ = true;
}

IngestStore::EventList IngestStore::allEvents() {
    std::lock_guard lock(mutex_);
    ensureEventsLoaded();
    return events_;
}

std::vector<UsageEvent> IngestStore::events(std::optional<Date> since) {
    std::lock_guard lock(mutex_);
    ensureEventsLoaded();
    const auto& events = *events_;
    if (!since) return events.toVector();
    // No time is at or after NaN; the comparison below would let every event through.
    if (std::isnan(since->secondsSince1970())) return {};
    auto first = std::partition_point(events.begin(), events.end(), [&](const UsageEvent& e) { return e.ts < *since; });
    return std::vector<UsageEvent>(first, events.end());
}

std::vector<Anchor> IngestStore::anchors() {
    std::lock_guard lock(mutex_);
    return readAnchors();
}

std::vector<Anchor> IngestStore::readAnchors() {
    auto stmt = db_->prepare("SELECT ts,source,window,kind,used_fraction,resets_at FROM anchor ORDER BY ts;");
    std::vector<Anchor> anchors;
    while (stmt->step()) {
        auto source = fromRawValue<AnchorSource>(stmt->columnText(1).value_or(""));
        auto window = fromRawValue<WindowKind>(stmt->columnText(2).value_or(""));
        auto kind = fromRawValue<AnchorKind>(stmt->columnText(3).value_or(""));
        if (!source || !window || !kind) continue;
        Anchor a;
        a.ts = Date::since1970(stmt->columnDouble(0));
        a.source = *source;
        a.window = *window;
        a.kind = *kind;
        if (!stmt->columnIsNull(4)) a.usedFraction = stmt->columnDouble(4);
        if (!stmt->columnIsNull(5)) a.resetsAt = Date::since1970(stmt->columnDouble(5));
        anchors.push_back(a);
    }
    return anchors;
}

IngestStore::Span IngestStore::eventSpan() {
    std::lock_guard lock(mutex_);
    ensureEventsLoaded();
    const auto& events = *events_;
    if (events.empty()) return {};
    return {static_cast<std::int64_t>(events.size()), events.front().ts, events.back().ts};
}

} // namespace brimwell
