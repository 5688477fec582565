#include "UsageIngest/IngestStore.hpp"

#include "UsageIngest/LineTailReader.hpp"
#include "UsageIngest/LogLineParser.hpp"
#include "UsageIngest/LogReadPool.hpp"

#include <malloc.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace brimwell {

namespace {

constexpr const char* kCursorLookup =
    "SELECT inode,size,mtime,byte_offset,last_ts,fingerprint FROM file_cursor WHERE path=?;";
constexpr const char* kEventDeletion = "DELETE FROM usage_event WHERE file_id=?;";
constexpr const char* kEventInsert =
    "INSERT INTO usage_event(ts,session_label,file_id,model_label,model_class,input,output,cache_creation,cache_read,"
    "effort,response_key)\n"
    "VALUES(?,?,?,?,?,?,?,?,?,?,?);";
// A first sync's rows, numbered by their place in time order.
// Many rows to a statement: each step costs about as much as a row it stores.
constexpr const char* kStagedInsert =
    "INSERT INTO usage_event(rowid,ts,session_label,file_id,model_label,model_class,input,output,cache_creation,"
    "cache_read,effort,response_key,copies) VALUES";
constexpr const char* kStagedRow = "(?,?,?,?,?,?,?,?,?,?,?,?,?)";
constexpr int kStagedColumns = 13;
constexpr std::size_t kStagedBatch = 64;
constexpr const char* kResponseLookup =
    "SELECT rowid,file_id,ts,input,output,cache_creation,cache_read,copies FROM usage_event WHERE response_key=?;";
constexpr const char* kResponseUpdate =
    "UPDATE usage_event SET file_id=?,ts=?,input=?,output=?,cache_creation=?,cache_read=?,copies=? WHERE rowid=?;";
// Rows whose copies may name the log: the blob holds each holder's number as 8 bytes. Those
// bytes may also turn up inside a time or a count; decoding the blob tells.
constexpr const char* kSharedLookup =
    "SELECT rowid,file_id,ts,copies FROM usage_event WHERE copies IS NOT NULL AND instr(copies,?)>0;";
constexpr const char* kFileLookup = "SELECT id FROM log_file WHERE path=?;";
constexpr const char* kFileInsert = "INSERT INTO log_file(path) VALUES(?);";
constexpr const char* kLabelLookup = "SELECT id FROM label WHERE text=?;";
constexpr const char* kLabelInsert = "INSERT INTO label(text) VALUES(?);";
// Around a first sync: the unique, file and time indexes go while its rows go in. Row by row
// they cost more than the rest of the insert, and nothing asks them before the next sync or
// load: the sync leaves the events it stored in memory. They are built from the rows in one
// sort each by finishFirstSync(), or else by the next sync or open, whichever comes first; the
// rows go in in time order, so the time index's sort finds them sorted.
constexpr const char* kBulkStart =
    "DROP INDEX IF EXISTS ux_event_response; DROP INDEX IF EXISTS ix_event_file; DROP INDEX IF EXISTS ix_event_ts;";
constexpr const char* kBulkEnd = "CREATE INDEX IF NOT EXISTS ix_event_ts ON usage_event(ts);\n"
                                 "CREATE INDEX IF NOT EXISTS ix_event_file ON usage_event(file_id);\n"
                                 "CREATE UNIQUE INDEX IF NOT EXISTS ux_event_response ON usage_event(response_key);";
constexpr const char* kAnchorInsert =
    "INSERT OR IGNORE INTO anchor(ts,source,window,kind,used_fraction,resets_at)\n"
    "VALUES(?,?,?,?,?,?);";
constexpr const char* kCursorWrite =
    "INSERT INTO file_cursor(path,inode,size,mtime,byte_offset,last_ts,fingerprint) VALUES(?,?,?,?,?,?,?)\n"
    "ON CONFLICT(path) DO UPDATE SET inode=excluded.inode,size=excluded.size,\n"
    "    mtime=excluded.mtime,byte_offset=excluded.byte_offset,last_ts=excluded.last_ts,\n"
    "    fingerprint=excluded.fingerprint;";

using Counts = std::array<std::int64_t, 4>;

Counts countsOf(const UsageEvent& e) { return {e.input, e.output, e.cacheCreation, e.cacheRead}; }

void setCounts(UsageEvent& e, const Counts& c) {
    e.input = c[0];
    e.output = c[1];
    e.cacheCreation = c[2];
    e.cacheRead = c[3];
}

Counts maxCounts(const Counts& a, const Counts& b) {
    return {std::max(a[0], b[0]), std::max(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3])};
}

// A copy of a response counts as much as the largest figures seen among its copies.
void mergeCounts(UsageEvent& into, const UsageEvent& copy) { setCounts(into, maxCounts(countsOf(into), countsOf(copy))); }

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

// One log's own copy of a shared response: its earliest time and largest counts.
struct Holder {
    std::int64_t file = 0; // log_file.id
    double ts = 0;
    Counts counts{};
};

// Notes one log's copy among a response's holders: a log already there keeps its earliest
// time and the larger of each count.
void noteHolder(std::vector<Holder>& holders, std::int64_t file, double ts, const Counts& counts) {
    auto it = std::find_if(holders.begin(), holders.end(), [&](const Holder& h) { return h.file == file; });
    if (it == holders.end()) {
        holders.push_back({file, ts, counts});
    } else {
        it->ts = std::min(it->ts, ts);
        it->counts = maxCounts(it->counts, counts);
    }
}

std::string idBytes(std::int64_t id) { return std::string(reinterpret_cast<const char*>(&id), sizeof id); }

// The copies column: per holder its log's number, the time and the four counts, 8 bytes each
// in the machine's byte order.
std::string encodeHolders(const std::vector<Holder>& holders) {
    std::string blob;
    for (const Holder& h : holders) {
        blob += idBytes(h.file);
        blob.append(reinterpret_cast<const char*>(&h.ts), sizeof h.ts);
        blob.append(reinterpret_cast<const char*>(h.counts.data()), sizeof h.counts);
    }
    return blob;
}

// Absent for a blob this store did not write.
std::optional<std::vector<Holder>> decodeHolders(std::string_view blob) {
    std::vector<Holder> holders;
    Holder h;
    constexpr std::size_t size = sizeof h.file + sizeof h.ts + sizeof h.counts;
    if (blob.size() % size != 0) return std::nullopt;
    for (; !blob.empty(); blob.remove_prefix(size)) {
        std::memcpy(&h.file, blob.data(), sizeof h.file);
        std::memcpy(&h.ts, blob.data() + sizeof h.file, sizeof h.ts);
        std::memcpy(h.counts.data(), blob.data() + sizeof h.file + sizeof h.ts, sizeof h.counts);
        holders.push_back(h);
    }
    return holders;
}

// The copies column as the layout that named logs by path wrote it: per holder its path's
// length (4 bytes), the path, the time and the four counts. Absent for a blob that layout did
// not write.
std::optional<std::vector<std::pair<std::string, Holder>>> decodePathHolders(std::string_view blob) {
    std::vector<std::pair<std::string, Holder>> holders;
    while (!blob.empty()) {
        std::uint32_t length = 0;
        if (blob.size() < sizeof length) return std::nullopt;
        std::memcpy(&length, blob.data(), sizeof length);
        blob.remove_prefix(sizeof length);
        Holder h;
        if (blob.size() < std::size_t{length} + sizeof h.ts + sizeof h.counts) return std::nullopt;
        std::string path(blob.data(), length);
        blob.remove_prefix(length);
        std::memcpy(&h.ts, blob.data(), sizeof h.ts);
        blob.remove_prefix(sizeof h.ts);
        std::memcpy(h.counts.data(), blob.data(), sizeof h.counts);
        blob.remove_prefix(sizeof h.counts);
        holders.emplace_back(std::move(path), h);
    }
    return holders;
}

std::optional<std::string_view> columnBlob(const SQLiteStmt& stmt, int index) {
    const void* data = sqlite3_column_blob(stmt.stmt(), index);
    if (!data) return std::nullopt;
    return std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(sqlite3_column_bytes(stmt.stmt(), index)));
}

void bindBlob(SQLiteStmt& stmt, int index, std::optional<std::string_view> blob) {
    if (!blob) return stmt.bindNull(index);
    const int rc = sqlite3_bind_blob64(stmt.stmt(), index, blob->data(), blob->size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) throw SQLiteError(sqlite3_errmsg(sqlite3_db_handle(stmt.stmt())), rc);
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

// Binds an event's columns, from ts to response_key, to the parameters from `first` on; the
// texts without a copy (they outlive the step). Labels numbered 0 are the empty text (NULL).
int bindEvent(sqlite3_stmt* s, int first, const UsageEvent& e, std::int64_t session, std::int64_t file,
              std::int64_t model, std::optional<std::uint64_t> key) {
    auto text = [s](int index, std::string_view value) {
        return sqlite3_bind_text64(s, index, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
    };
    auto label = [s](int index, std::int64_t id) { return id ? sqlite3_bind_int64(s, index, id) : sqlite3_bind_null(s, index); };
    int rc = sqlite3_bind_double(s, first, e.ts.secondsSince1970());
    rc |= label(first + 1, session);
    rc |= sqlite3_bind_int64(s, first + 2, file);
    rc |= label(first + 3, model);
    rc |= text(first + 4, rawValue(e.modelClass));
    rc |= sqlite3_bind_int64(s, first + 5, e.input);
    rc |= sqlite3_bind_int64(s, first + 6, e.output);
    rc |= sqlite3_bind_int64(s, first + 7, e.cacheCreation);
    rc |= sqlite3_bind_int64(s, first + 8, e.cacheRead);
    rc |= e.effort ? text(first + 9, rawValue(*e.effort)) : sqlite3_bind_null(s, first + 9);
    rc |= key ? sqlite3_bind_int64(s, first + 10, static_cast<sqlite3_int64>(*key)) : sqlite3_bind_null(s, first + 10);
    return rc;
}

// Events of keyed responses by key, each kept by its place in a list of the caller's (a log's
// lines, a first sync's staged events): 8-byte slots holding the place plus 1 (0 marks a free
// slot) and the key's lower half, which places the slot and lets a probe read the whole key
// from the list only when the halves agree. A first sync may hold millions of events, all in
// memory at once, and each lookup of a new key would otherwise read a random place of them for
// every slot it passes.
class KeyIndex {
public:
    // `initial`: the slots taken at the first insert (a power of two).
    explicit KeyIndex(std::size_t initial = 4096) : initial_(initial) {}

    // `keyAt(place)` is the key of the event at `place`.
    template <typename KeyAt>
    std::optional<std::uint32_t> find(std::uint64_t key, const KeyAt& keyAt) const {
        if (slots_.empty()) return std::nullopt;
        const auto low = static_cast<std::uint32_t>(key);
        for (std::size_t i = low & mask();; i = (i + 1) & mask()) {
            if (slots_[i].place == 0) return std::nullopt;
            if (slots_[i].low == low && keyAt(slots_[i].place - 1) == key) return slots_[i].place - 1;
        }
    }
    void prefetch(std::uint64_t key) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[static_cast<std::uint32_t>(key) & mask()]);
    }
    // `place` must be below UINT32_MAX.
    void insert(std::uint32_t place, std::uint64_t key) {
        if (4 * (used_ + 1) > 3 * slots_.size()) grow();
        put({place + 1, static_cast<std::uint32_t>(key)});
        used_ += 1;
    }

private:
    struct Slot {
        std::uint32_t place = 0;
        std::uint32_t low = 0;
    };
    std::size_t mask() const { return slots_.size() - 1; }
    void put(Slot slot) {
        std::size_t i = slot.low & mask();
        while (slots_[i].place != 0) i = (i + 1) & mask();
        slots_[i] = slot;
    }
    void grow() {
        // Past 2^32 slots the lower half would no longer place a slot; a sync's events are
        // fewer than 2^32 anyway.
        if (slots_.size() >= (std::size_t{1} << 32)) throw std::length_error("too many responses for one sync");
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? initial_ : 2 * old.size(), Slot{});
        for (const Slot& s : old)
            if (s.place != 0) put(s);
    }
    std::size_t initial_;
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
};

} // namespace

// A stored response row found by its key. `owner` is the log its row names.
struct IngestStore::StoredRow {
    std::int64_t rowid = 0;
    std::int64_t owner = 0;
    double ts = 0;
    Counts counts{};
    std::optional<std::string> copies;
};

// A first sync's events before they are stored, in the order their logs and lines were read,
// with what each row needs besides the event.
struct IngestStore::Staged {
    struct Row {
        std::uint32_t log : 30; // its log's place in `logs`
        std::uint32_t keyed : 1;
        std::uint32_t shared : 1; // more than one log holds it: its holders are in `copies`
    };
    // One log's own copy of a response more than one log holds.
    struct Copy {
        std::uint32_t place; // the event's place among the staged ones
        std::uint32_t log;   // its log's place in `logs`
        double ts;
        Counts counts;
    };
    EventSeries::Builder events;
    std::vector<Row> rows;             // beside each event
    std::vector<std::uint64_t> keys;   // beside each event; 0 where it has none
    std::vector<std::int64_t> logs;    // log_file ids of the logs with events, in the order read
    // The holders of the events more than one log holds, each event's in the order noted. Resumed
    // sessions copy whole conversations into a new log, so in a long history these may be a
    // large share of the events: a flat list costs a fraction of a table of lists.
    std::vector<Copy> copies;
    KeyIndex byKey;
};

// The state of one sync: its prepared statements, counters and what it changed in memory.
struct IngestStore::SyncRun {
    std::unique_ptr<SQLiteStmt> lookup, deletion, eventInsert, responseLookup, responseUpdate, sharedLookup,
        anchorInsert, cursorWrite, fileLookup, fileInsert, labelLookup, labelInsert;
    SyncStats stats;
    // Label numbers by InternedText number, 0 where not yet looked up: a text is looked up
    // once a sync, not once a row.
    std::vector<std::int64_t> labels;

    // The log's number; with `create`, a new one when it has none, else 0.
    enum class Missing { create, zero };
    std::int64_t fileId(std::string_view path, Missing missing) {
        fileLookup->reset();
        fileLookup->bind(1, path);
        std::int64_t id = fileLookup->step() ? fileLookup->columnInt64(0) : 0;
        fileLookup->reset();
        if (id == 0 && missing == Missing::create) {
            fileInsert->reset();
            fileInsert->bind(1, path);
            fileInsert->step();
            fileInsert->reset();
            id = sqlite3_last_insert_rowid(sqlite3_db_handle(fileInsert->stmt()));
        }
        return id;
    }
    // The label's number, made when new; 0 (stored as NULL) for the empty text.
    std::int64_t labelId(InternedText text) {
        if (text.empty()) return 0;
        if (text.id() >= labels.size()) labels.resize(text.id() + 1024, 0);
        std::int64_t& id = labels[text.id()];
        if (id != 0) return id;
        labelLookup->reset();
        labelLookup->bind(1, text.view());
        id = labelLookup->step() ? labelLookup->columnInt64(0) : 0;
        labelLookup->reset();
        if (id == 0) {
            labelInsert->reset();
            labelInsert->bind(1, text.view());
            labelInsert->step();
            labelInsert->reset();
            id = sqlite3_last_insert_rowid(sqlite3_db_handle(labelInsert->stmt()));
        }
        return id;
    }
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

    // A first sync into an empty table holds its events until every log is read (`staged`),
    // then stores them in time order.
    bool bulk = false;
    std::unique_ptr<Staged> staged;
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

// The page cache of a first sync. Its rows and file index only grow at their ends, so a few
// pages take every write; the sorts that build the other indexes at the end spill to
// temporary files beyond it. A larger cache only raises the app's peak memory.
constexpr const char* kBulkCache = "PRAGMA cache_size=-8192;"; // KiB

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
    // A first sync needs far less (see kBulkCache).
    db.exec("PRAGMA cache_size=-65536;"); // KiB
}

IngestStore::IngestStore(const std::filesystem::path& path) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    db_ = std::make_unique<SQLiteDB>(path.string(), kPageSize, SQLiteDB::Locking::byCaller);
    std::error_code error;
    path_ = std::filesystem::absolute(path, error).string();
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
    // The sync's cache pages, staging tables and the workers' results are freed by now, but
    // the C library keeps freed memory for reuse; a tray app holding the list for good should
    // not hold that beside it.
    sqlite3_db_release_memory(db_->handle());
    responseIndexWarm_ = false; // its pages went with the cache
    ::malloc_trim(0);
    // A first sync merged every copy of a response into one row, so the keys are unique.
    db_->exec(kBulkEnd);
    // Its pages go from the WAL into the database file; a reader in the way only postpones it.
    db_->exec("PRAGMA wal_checkpoint(PASSIVE);");
    firstSyncUnfinished_ = false;
}

SyncStats IngestStore::sync(const std::vector<std::filesystem::path>& files, const ProgressHandler& progress,
                            const FirstListHandler& firstList) {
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
    run.lookup = db_->prepare(kCursorLookup);
    run.deletion = db_->prepare(kEventDeletion);
    run.eventInsert = db_->prepare(kEventInsert);
    run.responseLookup = db_->prepare(kResponseLookup);
    run.responseUpdate = db_->prepare(kResponseUpdate);
    run.sharedLookup = db_->prepare(kSharedLookup);
    run.anchorInsert = db_->prepare(kAnchorInsert);
    run.cursorWrite = db_->prepare(kCursorWrite);
    run.fileLookup = db_->prepare(kFileLookup);
    run.fileInsert = db_->prepare(kFileInsert);
    run.labelLookup = db_->prepare(kLabelLookup);
    run.labelInsert = db_->prepare(kLabelInsert);
    run.trackEvents = eventsLoaded_;
    if (run.trackEvents) {
        auto max = db_->prepare("SELECT max(rowid) FROM usage_event;");
        if (max->step()) run.maxRowidBefore = max->columnInt64(0);
    }

    EventList firstEvents;
    std::vector<std::int64_t> firstRowids;
    db_->exec("BEGIN IMMEDIATE;");
    try {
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
        if (!toRead.empty()) {
            auto any = db_->prepare("SELECT EXISTS(SELECT 1 FROM usage_event);");
            run.bulk = any->step() && any->columnInt64(0) == 0;
        }
        if (run.bulk) {
            db_->exec(kBulkStart);
            db_->exec(kBulkCache);
            db_->exec("PRAGMA wal_autocheckpoint=0;");
            run.staged = std::make_unique<Staged>();
        }
        // Reading and parsing is most of a large sync and needs no database: worker threads
        // do it while this thread, the database's one writer, stores what they found.
        const std::size_t workers = toRead.size() > 1 && bytesToRead >= kParallelReadBytes ? workerThreads(8) : 0;
        LogReadPool<LogRead> pool(toRead.size(), workers, kReadAhead,
                                  [&](std::size_t k) { return readFile(plans[toRead[k]]); });
        std::size_t taken = 0;
        for (std::size_t i = 0; i < files.size(); ++i) {
            run.stats.filesScanned += 1;
            const LogPlan& plan = plans[i];
            if (!plan.skip) {
                LogRead read = pool.take(taken++);
                commitFile(run, plan, read, reingest);
            }
            run.bytesDone = saturatingAdd(run.bytesDone, stats[i].size);
            if (progress && (plan.skip || i % 8 == 0 || i + 1 == files.size()))
                progress({run.bytesDone, run.bytesTotal, false});
        }
        if (run.bulk) {
            firstEvents = storeStaged(run, firstList);
            // Each row's number is its place in the list. Made before the commit: once the rows
            // are in, the list must follow them without a failure on the way. With room for the
            // rowids of later syncs (see the load).
            firstRowids.reserve(firstEvents->size() + firstEvents->size() / 4);
            firstRowids.resize(firstEvents->size());
            std::iota(firstRowids.begin(), firstRowids.end(), std::int64_t{1});
        }
        db_->exec("COMMIT;");
    } catch (...) {
        run.staged.reset();
        try {
            db_->exec("ROLLBACK;");
        } catch (...) {
        }
        if (run.bulk) endBulk();
        throw;
    }
    if (run.bulk) {
        // The list the sync made is the table's content.
        events_ = std::move(firstEvents);
        rowids_ = std::move(firstRowids);
        eventsLoaded_ = true;
        endBulk();
        firstSyncUnfinished_ = true;
    }
    if (reingest) clearMeta("reingest_pending");
    if (run.trackEvents && !run.bulk) {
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

void IngestStore::endBulk() {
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
    SQLiteStmt& lookup = *run.lookup;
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
    const std::int64_t fileId = run.fileId(plan.path, hasEvents ? SyncRun::Missing::create : SyncRun::Missing::zero);
    // A first sync's table held nothing of this log before (each log is read once a sync).
    if ((plan.restart || read.restarted) && !run.bulk && fileId != 0) deleteFileEvents(run, fileId);
    for (std::size_t i = 0; i < read.found.size(); ++i) {
        ParsedLine& parsed = read.found[i];
        if (run.bulk) {
            // Each line's key lands on a random slot of a table of millions: asking for the
            // slots of the lines a few ahead lets those reads overlap instead of queueing.
            constexpr std::size_t ahead = 8;
            if (i + ahead < read.found.size() && read.found[i + ahead].responseKey)
                run.staged->byKey.prefetch(*read.found[i + ahead].responseKey);
        }
        if (parsed.kind != ParsedLine::Kind::usage) insertAnchor(run, parsed.anchor);
        else if (run.bulk) stageEvent(run, parsed, fileId);
        else storeEvent(run, parsed, fileId);
    }

    SQLiteStmt& w = *run.cursorWrite;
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
        SQLiteStmt& q = *run.responseLookup;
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

    sqlite3_stmt* s = run.eventInsert->stmt();
    const std::int64_t session = run.labelId(e.sessionId), model = run.labelId(e.model);
    sqlite3_reset(s);
    if (bindEvent(s, 1, e, session, fileId, model, parsed.responseKey) != SQLITE_OK)
        throw SQLiteError(sqlite3_errmsg(db_->handle()), SQLITE_ERROR);
    const bool stored = stepWrite(*run.eventInsert);
    sqlite3_reset(s);
    if (!stored) return;
    const std::int64_t rowid = db_->lastInsertRowid();
    if (run.trackEvents) {
        run.insertedIndex.emplace(rowid, run.inserted.size());
        run.inserted.emplace_back(rowid, std::move(parsed.usage));
    }
}

void IngestStore::stageEvent(SyncRun& run, ParsedLine& parsed, std::int64_t fileId) {
    Staged& st = *run.staged;
    // Each log is read once a sync and its events come together.
    if (st.logs.empty() || st.logs.back() != fileId) {
        if (st.logs.size() >= (std::size_t{1} << 30)) throw std::length_error("too many logs for one sync");
        st.logs.push_back(fileId);
    }
    const auto log = static_cast<std::uint32_t>(st.logs.size() - 1);
    const UsageEvent& copy = parsed.usage;
    if (parsed.responseKey) {
        if (auto found = st.byKey.find(*parsed.responseKey, [&](std::uint32_t place) { return st.keys[place]; })) {
            // As a copy merges into a stored row: the first copy's time and log, the larger of
            // each count, and each holder's own copy noted once a second log holds it (copies
            // of one log merge when the row is stored).
            UsageEvent& row = st.events[*found];
            Staged::Row& stagedRow = st.rows[*found];
            if (st.logs[stagedRow.log] != fileId || stagedRow.shared) {
                if (!stagedRow.shared) st.copies.push_back({*found, stagedRow.log, row.ts.secondsSince1970(), countsOf(row)});
                stagedRow.shared = 1;
                st.copies.push_back({*found, log, copy.ts.secondsSince1970(), countsOf(copy)});
            }
            mergeCounts(row, copy);
            return;
        }
    }
    if (st.events.size() >= UINT32_MAX - 1) throw std::length_error("too many events for one sync");
    const auto place = static_cast<std::uint32_t>(st.events.size());
    st.events.push_back(copy);
    st.rows.push_back({log, parsed.responseKey ? 1u : 0u, 0u});
    st.keys.push_back(parsed.responseKey.value_or(0));
    if (parsed.responseKey) st.byKey.insert(place, *parsed.responseKey);
}

IngestStore::EventList IngestStore::storeStaged(SyncRun& run, const FirstListHandler& firstList) {
    Staged& st = *run.staged;
    st.byKey = KeyIndex();
    const std::size_t n = st.events.size();

    // Time order, equal times in the order read: the order the list is read back in, and the
    // rows' numbers. The sort moves 12-byte entries, not events; each event moves once after.
    struct __attribute__((packed)) Entry {
        double ts;
        std::uint32_t place;
    };
    std::vector<Entry> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = {st.events[i].ts.secondsSince1970(), static_cast<std::uint32_t>(i)};
    std::sort(order.begin(), order.end(), [](const Entry& a, const Entry& b) {
        const double ta = a.ts, tb = b.ts;
        return ta < tb || (ta == tb && a.place < b.place);
    });
    if (!st.copies.empty()) {
        // The holders follow their events to their places in time order, each event's still in
        // the order noted.
        std::vector<std::pair<std::uint32_t, std::uint32_t>> moves; // (place read, place in time)
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t place = order[i].place;
            if (st.rows[place].shared) moves.emplace_back(place, static_cast<std::uint32_t>(i));
        }
        std::sort(moves.begin(), moves.end());
        for (Staged::Copy& c : st.copies)
            c.place = std::lower_bound(moves.begin(), moves.end(), std::make_pair(c.place, std::uint32_t{0}))->second;
        std::stable_sort(st.copies.begin(), st.copies.end(),
                         [](const Staged::Copy& a, const Staged::Copy& b) { return a.place < b.place; });
    }
    // Each cycle of the permutation in place: no second copy of the events.
    std::vector<bool> done(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (done[i]) continue;
        done[i] = true;
        std::size_t from = order[i].place;
        if (from == i) continue;
        const UsageEvent event = st.events[i];
        const Staged::Row row = st.rows[i];
        const std::uint64_t key = st.keys[i];
        std::size_t at = i;
        while (from != i) {
            st.events[at] = st.events[from];
            st.rows[at] = st.rows[from];
            st.keys[at] = st.keys[from];
            done[from] = true;
            at = from;
            from = order[at].place;
        }
        st.events[at] = event;
        st.rows[at] = row;
        st.keys[at] = key;
    }
    order = {};
    done = {};
    auto events = std::make_shared<const EventSeries>(std::move(st.events).finish());
    if (firstList) firstList(events, readAnchors());

    auto statementFor = [&](std::size_t rows) {
        std::string sql = kStagedInsert;
        for (std::size_t r = 0; r < rows; ++r) {
            if (r > 0) sql += ',';
            sql += kStagedRow;
        }
        sql += ';';
        return db_->prepare(sql);
    };
    std::unique_ptr<SQLiteStmt> batch, rest;
    std::array<std::string, kStagedBatch> copiesOf; // bound without a copy: kept until the step
    std::size_t nextCopy = 0;
    std::vector<Holder> holders;
    for (std::size_t first = 0; first < n; first += kStagedBatch) {
        const std::size_t rows = std::min(kStagedBatch, n - first);
        if (rows == kStagedBatch && !batch) batch = statementFor(rows);
        if (rows < kStagedBatch) rest = statementFor(rows);
        SQLiteStmt& insert = rows == kStagedBatch ? *batch : *rest;
        sqlite3_stmt* s = insert.stmt();
        sqlite3_reset(s);
        int rc = SQLITE_OK;
        for (std::size_t r = 0; r < rows; ++r) {
            const std::size_t i = first + r;
            const int at = static_cast<int>(r) * kStagedColumns;
            const UsageEvent& e = (*events)[i];
            const std::int64_t session = run.labelId(e.sessionId), model = run.labelId(e.model);
            const Staged::Row row = st.rows[i];
            rc |= sqlite3_bind_int64(s, at + 1, static_cast<sqlite3_int64>(i + 1));
            rc |= bindEvent(s, at + 2, e, session, st.logs[row.log], model,
                            row.keyed ? std::optional<std::uint64_t>(st.keys[i]) : std::nullopt);
            std::string& copies = copiesOf[r];
            copies.clear();
            if (row.shared) {
                holders.clear();
                for (; nextCopy < st.copies.size() && st.copies[nextCopy].place == i; ++nextCopy) {
                    const Staged::Copy& c = st.copies[nextCopy];
                    noteHolder(holders, st.logs[c.log], c.ts, c.counts);
                }
                copies = encodeHolders(holders);
            }
            rc |= copies.empty() ? sqlite3_bind_null(s, at + 13)
                                 : sqlite3_bind_blob64(s, at + 13, copies.data(), copies.size(), SQLITE_STATIC);
        }
        if (rc != SQLITE_OK) throw SQLiteError(sqlite3_errmsg(db_->handle()), SQLITE_ERROR);
        insert.step();
        sqlite3_reset(s);
    }
    run.staged.reset();
    return events;
}

void IngestStore::mergeIntoRow(SyncRun& run, StoredRow& row, const UsageEvent& copy, std::int64_t fileId) {
    // A copy of a response already stored keeps the first copy's time and takes the larger of
    // each count: output grows from copy to copy and the last one holds the final figure.
    const Counts counts = maxCounts(row.counts, countsOf(copy));
    std::optional<std::string> copies = row.copies;
    if (row.owner != fileId || row.copies) {
        // Another log holds it too: note each holder's own copy, so that rewriting one of
        // them leaves the response what the others hold.
        std::vector<Holder> holders;
        if (row.copies) holders = decodeHolders(*row.copies).value_or(std::vector<Holder>{});
        if (holders.empty()) holders.push_back({row.owner, row.ts, row.counts});
        noteHolder(holders, fileId, copy.ts.secondsSince1970(), countsOf(copy));
        copies = encodeHolders(holders);
    }
    if (counts == row.counts && copies == row.copies) return;

    updateResponse(*run.responseUpdate, row.rowid, row.owner, row.ts, counts, copies);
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
    SQLiteStmt& q = *run.sharedLookup;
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
        updateResponse(*run.responseUpdate, c.rowid, c.owner.file, c.owner.ts, c.counts, c.copies);
        run.eventsStale = true;
    }

    run.deletion->reset();
    run.deletion->bind(1, fileId);
    run.deletion->step();
    if (db_->changes() > 0) run.eventsStale = true;
    run.deletion->reset();
}

void IngestStore::forgetFile(SyncRun& run, std::string_view path) {
    if (const std::int64_t fileId = run.fileId(path, SyncRun::Missing::zero)) deleteFileEvents(run, fileId);
    auto cursorDeletion = db_->prepare("DELETE FROM file_cursor WHERE path=?;");
    cursorDeletion->bind(1, std::string_view(path));
    cursorDeletion->step();
}

void IngestStore::renumberSharedCopies(SQLiteDB& db) {
    struct Row {
        std::int64_t rowid;
        std::optional<std::string> copies;
    };
    std::vector<Row> rows;
    {
        auto q = db.prepare("SELECT rowid,copies FROM usage_event WHERE copies IS NOT NULL;");
        auto fileLookup = db.prepare(kFileLookup);
        auto fileInsert = db.prepare(kFileInsert);
        while (q->step()) {
            Row row{q->columnInt64(0), std::nullopt};
            // A blob the old layout did not write names nobody: the row has one holder.
            if (auto old = decodePathHolders(columnBlob(*q, 1).value_or(std::string_view()))) {
                std::vector<Holder> holders;
                for (auto& [path, h] : *old) {
                    fileLookup->reset();
                    fileLookup->bind(1, std::string_view(path));
                    h.file = fileLookup->step() ? fileLookup->columnInt64(0) : 0;
                    fileLookup->reset();
                    if (h.file == 0) {
                        fileInsert->reset();
                        fileInsert->bind(1, std::string_view(path));
                        fileInsert->step();
                        fileInsert->reset();
                        h.file = db.lastInsertRowid();
                    }
                    holders.push_back(h);
                }
                if (!holders.empty()) row.copies = encodeHolders(holders);
            }
            rows.push_back(std::move(row));
        }
    }
    auto update = db.prepare("UPDATE usage_event SET copies=? WHERE rowid=?;");
    for (const Row& row : rows) {
        update->reset();
        bindBlob(*update, 1, row.copies ? std::optional<std::string_view>(*row.copies) : std::nullopt);
        update->bind(2, row.rowid);
        update->step();
    }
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
    auto placeOf = [&](const UsageEvent& e, std::int64_t rowid) {
        std::size_t lo = 0, hi = events.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (before(events[mid], rowids_[mid], e, rowid)) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    };
    EventSeries next = events;
    if (!added.empty()) {
        // Everything before the first new row's place stays where it is.
        const std::size_t from = placeOf(added.front().second, added.front().first);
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
        std::size_t lo = 0, hi = next.size();
        while (lo < hi) {
            std::size_t mid = (lo + hi) / 2;
            if (next[mid].ts < m.ts || (next[mid].ts == m.ts && rowids_[mid] < m.rowid)) lo = mid + 1;
            else hi = mid;
        }
        if (lo < next.size() && rowids_[lo] == m.rowid) {
            UsageEvent changed = next[lo];
            setCounts(changed, m.counts);
            changes.emplace_back(lo, changed);
        }
    }
    if (!changes.empty()) next = next.withChanged(changes);
    events_ = std::make_shared<const EventSeries>(std::move(next));
}

} // namespace brimwell
