#include "UsageIngest/IngestStore.hpp"

#include "UsageIngest/Compaction.hpp"
#include "UsageIngest/EventLoad.hpp"
#include "UsageIngest/FirstSync.hpp"
#include "UsageIngest/IncrementalSync.hpp"
#include "UsageIngest/LogPlan.hpp"
#include "UsageIngest/OrderedReads.hpp"
#include "UsageIngest/RowNumbers.hpp"
#include "UsageIngest/StoreRoom.hpp"

#include <malloc.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <system_error>
#include <unordered_set>

namespace brimwell {

namespace {

// The statements every sync runs again and again, whichever kind it is, each prepared once a
// sync.
struct SyncStatements {
    std::unique_ptr<SQLiteStmt> cursorLookup, cursorWrite, anchorInsert;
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
    {&SyncStatements::anchorInsert,
     "INSERT OR IGNORE INTO anchor(ts,source,window,kind,used_fraction,resets_at)\n"
     "VALUES(?,?,?,?,?,?);"},
};

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

} // namespace

// The state of one sync, whichever kind it is: its prepared statements, its numbers of logs
// and labels, its counters.
struct IngestStore::SyncRun {
    SyncStatements sql;
    std::optional<RowNumbers> numbers;
    SyncStats stats;
    Reingest reingest = Reingest::no;
    std::int64_t bytesTotal = 0;
    std::int64_t bytesDone = 0;
};

// Every listed log's plan, and which of them are read.
struct IngestStore::SyncPlan {
    std::vector<LogPlan> logs;       // one per listed log, in list order
    std::vector<std::size_t> toRead; // the places in `logs` of those to read
    std::int64_t bytesToRead = 0;
};

namespace {

// Below this many logs or bytes to read, a sync reads on its own thread: starting workers
// would cost more than they save. Past it, one worker per processor up to a most; the calling
// thread reads too when a log's turn comes before any worker took it up.
constexpr std::size_t kParallelReadLogs = 2;
constexpr std::int64_t kParallelReadBytes = 1 << 20;
constexpr std::size_t kMostReaders = 8;
static_assert(kParallelReadLogs == 2 && kParallelReadBytes == 1'048'576 && kMostReaders == 8,
              "ARCHITECTURE.md quotes two logs and 1 MiB, at most 8 workers beside the calling thread");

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
    if (indexesLeftOut(*db_)) {
        firstSyncUnfinished_ = true;
        try {
            finishFirstSyncLocked();
        } catch (const NoRoomError&) {
            // What is stored is read without them; the next sync builds them once there is
            // room, and stores no line before.
        }
    }
    compaction_ = Compaction(meta("compact_pending") == std::optional<std::string>("1"));
    compactIfPending();
}

IngestStore::IngestStore(InMemory) {
    db_ = std::make_unique<SQLiteDB>(":memory:", kPageSize, SQLiteDB::Locking::byCaller);
    sizePageCache(*db_);
    migrate(*db_);
}

IngestStore::~IngestStore() = default;

void IngestStore::compactIfPending() {
    if (!compaction_.runIfPending(*db_)) return;
    // Its pages were read again from the new file; the rows kept their numbers, but the list in
    // memory is read again rather than trusted to that.
    responseIndexWarm_ = false;
    unloadEvents();
}

std::optional<std::string> IngestStore::roomNotice() {
    std::lock_guard lock(mutex_);
    return compaction_.roomNotice();
}

FileStat IngestStore::fileStat(const std::filesystem::path& file) {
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
    // The indexes take room the rows did not take, on a disk that may have filled meanwhile:
    // without it they wait as new lines wait for theirs, the WAL cut back, and so do the new
    // lines, which need the indexes.
    StoreRoom::Attempt building(*db_, StoreRoom::Step::storing, 0);
    std::optional<std::uint64_t> lacking;
    try {
        lacking = buildLeftOutIndexes(building.room());
        // Their pages go from the WAL into the database file; a reader in the way only postpones it.
        if (!lacking) db_->exec("PRAGMA wal_checkpoint(PASSIVE);");
    } catch (...) {
        building.failed();
    }
    if (lacking) building.lacks(*lacking);
    building.succeeded();
    firstSyncUnfinished_ = false;
}

std::optional<std::uint64_t> IngestStore::buildLeftOutIndexes(std::optional<std::uint64_t> room) {
    // One transaction: built one by one, an index that fitted would stay committed in the WAL
    // when the next one finds the disk full, and no checkpoint could then move it into a file
    // with no room to grow: the WAL would keep every byte for as long as the disk stays full.
    db_->exec("BEGIN IMMEDIATE;");
    try {
        const std::uint64_t pageSize = StoreRoom::scalar(*db_, "PRAGMA page_size;");
        const std::uint64_t pagesBefore = StoreRoom::scalar(*db_, "PRAGMA page_count;");
        FirstSync::buildIndexes(*db_);
        const std::uint64_t pagesAfter = StoreRoom::scalar(*db_, "PRAGMA page_count;");
        // Committed, their pages take room twice: in the WAL, and in the file the checkpoint
        // moves them into. A few more for the pages of the schema they change.
        const std::uint64_t need = (2 * (pagesAfter - std::min(pagesAfter, pagesBefore)) + 4) * pageSize;
        if (room && *room < need) {
            db_->exec("ROLLBACK;");
            return need;
        }
        db_->exec("COMMIT;");
    } catch (...) {
        try {
            db_->exec("ROLLBACK;");
        } catch (...) {
        }
        throw;
    }
    return std::nullopt;
}

SyncStats IngestStore::sync(const std::vector<std::filesystem::path>& files, const ProgressHandler& progress,
                            const FirstSyncHandler& handOver) {
    std::lock_guard lock(mutex_);
    // Another process's first sync may have ended before it built its indexes: built first,
    // as after a first sync of our own.
    followOtherWriters();
    finishFirstSyncLocked();
    compactIfPending();

    SyncRun run;
    if (meta("reingest_pending") == std::optional<std::string>("1")) run.reingest = Reingest::yes;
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

    StoreRoom::Attempt storing(*db_, StoreRoom::Step::storing, 0);
    db_->exec("BEGIN IMMEDIATE;");
    bool first = false;
    try {
        // Under the write lock, nobody else commits until this sync has: the list it makes or
        // follows is in line with the table from here on.
        followOtherWriters();
        SyncPlan plan = planSync(run, files, stats);
        first = !plan.toRead.empty() && tableIsEmpty();
        if (first) runFirstSync(run, plan, progress, handOver);
        else runIncrementalSync(run, plan, progress);
    } catch (...) {
        try {
            db_->exec("ROLLBACK;");
        } catch (...) {
        }
        if (first) putConnectionBack();
        // Nothing is kept of what did not fit: the cursors stayed where they were, and the WAL
        // is cut back.
        storing.failed(first ? StoreRoom::Hold::no : StoreRoom::Hold::untilMoreRoom);
    }
    storing.succeeded();
    if (run.reingest == Reingest::yes) clearMeta("reingest_pending");
    if (progress) progress({run.bytesTotal, run.bytesTotal, true});
    return run.stats;
}

bool IngestStore::tableIsEmpty() {
    auto any = db_->prepare("SELECT EXISTS(SELECT 1 FROM usage_event);");
    return any->step() && any->columnInt64(0) == 0;
}

IngestStore::SyncPlan IngestStore::planSync(SyncRun& run, const std::vector<std::filesystem::path>& files,
                                            const std::vector<FileStat>& stats) {
    SyncPlan plan;
    plan.logs.reserve(files.size()); // never moved: `listed` and the plans view their paths
    std::unordered_set<std::string_view> listed;
    for (std::size_t i = 0; i < files.size(); ++i) {
        LogPlan& log = plan.logs.emplace_back();
        planLog(*run.sql.cursorLookup, files[i], stats[i], run.reingest, log);
        if (log.skip) continue;
        warmResponseIndex();
        // A log listed twice is read once: the second read would store it again.
        if (!listed.insert(log.path).second) {
            log.skip = true;
            continue;
        }
        plan.toRead.push_back(i);
        plan.bytesToRead = saturatingAdd(plan.bytesToRead, stats[i].size - log.start);
    }
    return plan;
}

void IngestStore::runFirstSync(SyncRun& run, SyncPlan& plan, const ProgressHandler& progress,
                               const FirstSyncHandler& handOver) {
    EventList events;
    {
        FirstSync first(*db_);
        readAndStore(run, plan, first, progress);
        events = first.store(*db_, *run.numbers, [&](const EventList& list) {
            if (handOver) handOver(list, readAnchors());
        });
    }
    // Each row's number is its place in the list. Made before the commit: once the rows are
    // in, the list must follow them without a failure on the way. With room for the rowids of
    // later syncs (see the load).
    std::vector<std::int64_t> rowids;
    rowids.reserve(events->size() + events->size() / 4);
    rowids.resize(events->size());
    std::iota(rowids.begin(), rowids.end(), std::int64_t{1});
    db_->exec("COMMIT;");
    // The list the sync made is the table's content.
    events_ = std::move(events);
    rowids_ = std::move(rowids);
    eventsLoaded_ = true;
    putConnectionBack();
    firstSyncUnfinished_ = true;
}

void IngestStore::runIncrementalSync(SyncRun& run, SyncPlan& plan, const ProgressHandler& progress) {
    using List = IncrementalSync::ListInMemory;
    IncrementalSync incremental(*db_, *run.numbers, eventsLoaded_ ? List::yes : List::no);
    readAndStore(run, plan, incremental, progress);
    db_->exec("COMMIT;");
    if (!eventsLoaded_) return;
    try {
        if (incremental.rowsWent()) unloadEvents();
        else events_ = incremental.follow(events_, rowids_);
    } catch (const std::exception&) {
        // The sync is committed; a list that could not follow it (out of memory) is dropped
        // whole, rowids with it, so the next read loads the database's rows instead of
        // handing out a list short of them or rowids that no longer match it.
        unloadEvents();
    }
}

template <typename Sync>
void IngestStore::readAndStore(SyncRun& run, SyncPlan& plan, Sync& sync, const ProgressHandler& progress) {
    // Reading and parsing is most of a large sync and needs no database: worker threads do it
    // while this thread, the database's one writer, stores what they found.
    const std::vector<std::size_t>& toRead = plan.toRead;
    const bool spread = toRead.size() >= kParallelReadLogs && plan.bytesToRead >= kParallelReadBytes;
    const std::size_t workers = spread ? workerThreads(kMostReaders) : 0;
    WorkerPool pool(std::min(workers, toRead.size()));
    OrderedReads<LogRead> reads(toRead.size(), kReadAhead, [&](std::size_t k) { return readLog(plan.logs[toRead[k]]); });
    reads.run(pool, [&] {
        std::size_t taken = 0;
        for (std::size_t i = 0; i < plan.logs.size(); ++i) {
            run.stats.filesScanned += 1;
            const LogPlan& log = plan.logs[i];
            if (!log.skip) {
                LogRead read = reads.take(taken++);
                storeLog(run, sync, log, read);
            }
            run.bytesDone = saturatingAdd(run.bytesDone, log.now.size);
            if (progress && (log.skip || i % 8 == 0 || i + 1 == plan.logs.size()))
                progress({run.bytesDone, run.bytesTotal, false});
        }
    });
}

void IngestStore::putConnectionBack() {
    try {
        sizePageCache(*db_);
        db_->exec("PRAGMA wal_autocheckpoint=1000;");
    } catch (const SQLiteError&) {
    }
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

template <typename Sync>
void IngestStore::storeLog(SyncRun& run, Sync& sync, const LogPlan& plan, LogRead& read) {
    if (read.unreadable) {
        // The log itself failed (gone, not a regular file, unreadable): it keeps its events
        // and cursor, and one bad entry holds back no other log. Only the rebuild after a
        // migration differs: its old rows are the ones the rebuild exists to replace, so they
        // go with the cursor, and the log is read whole once it can be read again.
        if (run.reingest == Reingest::yes) forgetLog(run, sync, plan.path);
        run.stats.filesUnreadable += 1;
        return;
    }
    // A log gets its number when it first has events to store.
    const bool hasEvents = std::any_of(read.found.begin(), read.found.end(),
                                       [](const ParsedLine& p) { return p.kind == ParsedLine::Kind::usage; });
    const std::int64_t logId = run.numbers->logId(plan.path, hasEvents ? RowNumbers::Missing::create : RowNumbers::Missing::zero);
    if ((plan.restart || read.restarted) && logId != 0) sync.dropLog(logId);
    for (std::size_t i = 0; i < read.found.size(); ++i) {
        ParsedLine& parsed = read.found[i];
        constexpr std::size_t ahead = 8;
        if (i + ahead < read.found.size() && read.found[i + ahead].responseKey)
            sync.prefetch(*read.found[i + ahead].responseKey);
        if (parsed.kind != ParsedLine::Kind::usage) insertAnchor(run, parsed.anchor);
        else sync.add(parsed.usage, parsed.responseKey, logId);
    }
    writeCursor(run, plan, read);

    const std::int64_t start = read.restarted ? 0 : plan.start;
    run.stats.eventsInserted += read.usageLines;
    run.stats.anchorsInserted += read.anchorLines;
    run.stats.bytesRead = saturatingAdd(run.stats.bytesRead, static_cast<std::int64_t>(read.offset) - start);
    if (!read.found.empty()) run.stats.filesChanged += 1;
}

void IngestStore::writeCursor(SyncRun& run, const LogPlan& plan, const LogRead& read) {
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
    s.stepWrite();
    s.reset();
}

template <typename Sync>
void IngestStore::forgetLog(SyncRun& run, Sync& sync, std::string_view path) {
    if (const std::int64_t logId = run.numbers->logId(path, RowNumbers::Missing::zero)) sync.dropLog(logId);
    auto cursorDeletion = db_->prepare("DELETE FROM file_cursor WHERE path=?;");
    cursorDeletion->bind(1, std::string_view(path));
    cursorDeletion->step();
}

std::int64_t IngestStore::dataVersion() {
    if (!dataVersionQuery_) dataVersionQuery_ = db_->prepare("PRAGMA data_version;");
    SQLiteStmt& query = *dataVersionQuery_;
    query.reset();
    const std::int64_t version = query.step() ? query.columnInt64(0) : 0;
    query.reset();
    return version;
}

void IngestStore::followOtherWriters() {
    // Another process on the same usage.db (a developer option run beside the app, a second
    // login) stores lines, or takes a replaced log's rows out, behind the list's back; its rows
    // can go anywhere in the list and its numbers need not follow ours, so the list is read
    // back whole rather than followed.
    const std::int64_t version = dataVersion();
    if (version == dataVersion_) return;
    unloadEvents();
    dataVersion_ = version;
    // Its first sync leaves the indexes out, until it builds them or for good when it ends
    // first; new lines without them cost a scan of the table each.
    if (!firstSyncUnfinished_ && indexesLeftOut(*db_)) firstSyncUnfinished_ = true;
}

void IngestStore::unloadEvents() {
    eventsLoaded_ = false;
    events_.reset();
    rowids_.clear();
}

// Reading events and anchors back. The events are kept in memory after the first read.

void IngestStore::ensureEventsLoaded() {
    followOtherWriters();
    if (eventsLoaded_) return;
    // The load ends by releasing the page cache's memory, the unique index's pages with it.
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
    // This connection reads one state of the file, whatever another process commits meanwhile,
    // and the count taken in it tells the next read or sync whether the list still matches. The
    // load's own connections may read a later state: rows numbered beyond this one's, or missing
    // where this one reads them, make the load read again on this connection alone, and
    // whatever else they saw early has moved the count, so the next read loads the list again.
    db_->exec("BEGIN;");
    struct ReadEnds {
        SQLiteDB& db;
        ~ReadEnds() {
            try {
                db.exec("COMMIT;");
            } catch (...) {
            }
        }
    } readEnds{*db_};
    const std::int64_t version = dataVersion();
    LoadedEvents loaded = loadEvents(*db_, path_);
    events_ = std::make_shared<const EventSeries>(std::move(loaded.events));
    rowids_ = std::move(loaded.rowids);
    dataVersion_ = version;
    eventsLoaded_ = true;
}

EventList IngestStore::allEvents() {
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
