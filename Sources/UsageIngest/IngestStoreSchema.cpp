// The part of IngestStore (declared in IngestStore.hpp) that holds usage.db's schema: its
// tables and indexes, their migration from earlier layouts, and the meta key-value table.
#include "UsageIngest/IngestStore.hpp"

#include "UsageIngest/CopiesColumn.hpp"
#include "UsageIngest/StoreRoom.hpp"

#include <functional>

namespace brimwell {

namespace {

// Logs and the texts that repeat from event to event (session ids, model names) are stored
// once each and named by number: an event row is then about a third of the size it was with
// the texts in every row, and so is everything written for it twice (WAL, then checkpoint).
constexpr const char* kTables =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT);\n"
    "CREATE TABLE IF NOT EXISTS file_cursor(path TEXT PRIMARY KEY, inode INTEGER, size INTEGER, mtime REAL,\n"
    "    byte_offset INTEGER, last_ts REAL, fingerprint INTEGER);\n"
    "CREATE TABLE IF NOT EXISTS log_file(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE);\n"
    "CREATE TABLE IF NOT EXISTS label(id INTEGER PRIMARY KEY, text TEXT NOT NULL UNIQUE);\n"
    "CREATE TABLE IF NOT EXISTS anchor(ts REAL NOT NULL, source TEXT, window TEXT, kind TEXT,\n"
    "    used_fraction REAL, resets_at REAL, UNIQUE(ts, window, source));\n";

// `session_label` and `model_label` name a label (NULL for the empty text), `file_id` the log.
constexpr const char* kEventColumns =
    "(ts REAL NOT NULL, session_label INTEGER, file_id INTEGER NOT NULL, model_label INTEGER,\n"
    "    model_class TEXT, input INTEGER, output INTEGER, cache_creation INTEGER, cache_read INTEGER,\n"
    "    effort TEXT, response_key INTEGER, copies BLOB);\n";

// One row per API response: the copies Claude Code writes per content block merge into it.
// NULL keys (lines without both ids) never conflict. The rows of responses that more than one
// log holds are indexed apart, for finding them when one of those logs is rewritten.
constexpr const char* kIndexes =
    "CREATE INDEX IF NOT EXISTS ix_event_ts ON usage_event(ts);\n"
    "CREATE INDEX IF NOT EXISTS ix_event_file ON usage_event(file_id);\n"
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_event_response ON usage_event(response_key);\n"
    "CREATE INDEX IF NOT EXISTS ix_event_shared ON usage_event(file_id) WHERE copies IS NOT NULL;\n";

// The rows of the layout that named each event's log by path, copied with their rowids (ties
// in time keep their order) into the current layout.
constexpr const char* kEventsFromPaths =
    "INSERT OR IGNORE INTO log_file(path) SELECT DISTINCT file_path FROM usage_event;\n"
    "INSERT OR IGNORE INTO label(text) SELECT DISTINCT session_id FROM usage_event WHERE session_id<>'';\n"
    "INSERT OR IGNORE INTO label(text) SELECT DISTINCT model FROM usage_event WHERE model<>'';\n"
    "INSERT INTO usage_event_next(rowid,ts,session_label,file_id,model_label,model_class,input,output,\n"
    "    cache_creation,cache_read,effort,response_key,copies)\n"
    "SELECT e.rowid,e.ts,s.id,f.id,m.id,e.model_class,e.input,e.output,e.cache_creation,e.cache_read,e.effort,\n"
    "    e.response_key,e.copies\n"
    "FROM usage_event e JOIN log_file f ON f.path=e.file_path LEFT JOIN label s ON s.text=e.session_id\n"
    "    LEFT JOIN label m ON m.text=e.model ORDER BY e.rowid;\n"
    "DROP TABLE usage_event;\n"
    "ALTER TABLE usage_event_next RENAME TO usage_event;\n";

bool tableExists(SQLiteDB& db, const char* table) {
    auto stmt = db.prepare("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?;");
    stmt->bind(1, std::string_view(table));
    return stmt->step();
}

bool hasColumn(SQLiteDB& db, const std::string& table, std::string_view column) {
    auto info = db.prepare("PRAGMA table_info(" + table + ");");
    while (info->step()) {
        if (info->columnText(1) == std::optional<std::string_view>(column)) return true;
    }
    return false;
}

// Runs `work` in one write transaction, rolled back when it throws. Throws what `work` or
// the commit threw.
void inTransaction(SQLiteDB& db, const std::function<void()>& work) {
    db.exec("BEGIN IMMEDIATE;");
    try {
        work();
        db.exec("COMMIT;");
    } catch (...) {
        try {
            db.exec("ROLLBACK;");
        } catch (...) {
        }
        throw;
    }
}

// While it lives, the pages SQLite frees are left as they were rather than zeroed. SQLite may
// be built to zero every page it frees: dropping the old rows of a move would then write all
// of them again, into the WAL and into a statement journal beside it, twice the database's
// size. Their pages are only left free until the compaction right after, which writes the file
// anew without them.
class FreedPagesLeft {
public:
    explicit FreedPagesLeft(SQLiteDB& db) : db_(db), mode_(StoreRoom::scalar(db, "PRAGMA secure_delete;")) {
        db_.exec("PRAGMA secure_delete=FAST;");
    }
    ~FreedPagesLeft() {
        try {
            db_.exec("PRAGMA secure_delete=" + std::to_string(mode_) + ";");
        } catch (const SQLiteError&) {
        }
    }
    FreedPagesLeft(const FreedPagesLeft&) = delete;
    FreedPagesLeft& operator=(const FreedPagesLeft&) = delete;

private:
    SQLiteDB& db_;
    std::uint64_t mode_;
};

} // namespace

void IngestStore::migrate(SQLiteDB& db) {
    // One transaction: a crash between adding a column and flagging the reingest would
    // otherwise leave old rows that are never rebuilt, and one in the middle of moving the
    // events to the current layout would leave them half moved. Killed anywhere, the file
    // opens as it was before and the next open does it all again.
    auto transaction = [&] { inTransaction(db, [&] { migrateTables(db); }); };
    if (!tableExists(db, "usage_event") || !hasColumn(db, "usage_event", "file_path")) return transaction();
    const FreedPagesLeft freedPagesLeft(db);
    // The move writes every event again, in a layout about a quarter of the size, once into
    // the WAL and once more into the file when the WAL is checkpointed. Asking for as much
    // room as the database takes leaves some to spare.
    StoreRoom::run(db, StoreRoom::Step::upgrade, StoreRoom::bytesInUse(db), transaction);
    // The moved rows go into the file now, so the WAL does not stay as large as them.
    StoreRoom::cutWalBack(db);
}

void IngestStore::migrateTables(SQLiteDB& db) {
    db.exec(kTables);
    bool addedColumns = false;
    bool moved = false;
    if (!tableExists(db, "usage_event")) {
        db.exec(std::string("CREATE TABLE usage_event") + kEventColumns);
    } else if (hasColumn(db, "usage_event", "file_path")) {
        addedColumns = addColumnIfMissing(db, "usage_event", "effort", "TEXT");
        // Rows stored before responses were keyed may hold every copy of a response.
        addedColumns |= addColumnIfMissing(db, "usage_event", "response_key", "INTEGER");
        // Each log's own copy of a response more than one log holds; NULL while one does.
        // Rows stored before it existed name one log and know of no other: rewriting that one
        // would drop a response the others still hold, so every log is read again once.
        addedColumns |= addColumnIfMissing(db, "usage_event", "copies", "BLOB");
        db.exec("DROP TABLE IF EXISTS usage_event_next;");
        db.exec(std::string("CREATE TABLE usage_event_next") + kEventColumns);
        db.exec(kEventsFromPaths);
        renumberCopies(db);
        moved = true;
    }
    if (moved || !indexesLeftOut(db)) db.exec(kIndexes);
    // A cursor without a fingerprint was written before logs were told apart by their bytes;
    // it stays valid while its log is unchanged, and the log is read again whole when it
    // changes.
    addColumnIfMissing(db, "file_cursor", "fingerprint", "INTEGER");
    if (addedColumns) setMeta(db, "reingest_pending", "1");
    // The old rows' pages are free now but still part of the file: the compaction shrinks it,
    // after this transaction (or, if that is cut short or finds no room, at a later open or
    // sync).
    if (moved) setMeta(db, "compact_pending", "1");
    // Written only when it changes: an open that changes nothing writes nothing, and so opens
    // on a full disk.
    if (metaOf(db, "schema_version") != std::optional<std::string>("3")) setMeta(db, "schema_version", "3");
}

bool IngestStore::indexesLeftOut(SQLiteDB& db) {
    auto index = db.prepare("SELECT 1 FROM sqlite_master WHERE type='index' AND name='ux_event_response';");
    if (index->step()) return false;
    auto any = db.prepare("SELECT EXISTS(SELECT 1 FROM usage_event);");
    return any->step() && any->columnInt64(0) == 1;
}

bool IngestStore::addColumnIfMissing(SQLiteDB& db, const std::string& table, const std::string& column,
                                     const std::string& declaration) {
    if (hasColumn(db, table, column)) return false;
    db.exec("ALTER TABLE " + table + " ADD COLUMN " + column + " " + declaration + ";");
    return true;
}

void IngestStore::setMeta(SQLiteDB& db, const std::string& key, const std::string& value) {
    auto stmt = db.prepare("INSERT INTO meta(key,value) VALUES(?,?) ON CONFLICT(key) DO UPDATE SET value=excluded.value;");
    stmt->bind(1, std::string_view(key));
    stmt->bind(2, std::string_view(value));
    stmt->step();
}

std::optional<std::string> IngestStore::metaOf(SQLiteDB& db, const std::string& key) {
    try {
        auto stmt = db.prepare("SELECT value FROM meta WHERE key=?;");
        stmt->bind(1, std::string_view(key));
        if (!stmt->step()) return std::nullopt;
        auto value = stmt->columnText(0);
        if (!value) return std::nullopt;
        return std::string(*value);
    } catch (const SQLiteError&) {
        return std::nullopt;
    }
}

std::optional<std::string> IngestStore::meta(const std::string& key) { return metaOf(*db_, key); }

void IngestStore::clearMeta(const std::string& key) {
    try {
        auto stmt = db_->prepare("DELETE FROM meta WHERE key=?;");
        stmt->bind(1, std::string_view(key));
        stmt->step();
    } catch (const SQLiteError&) {
    }
}

} // namespace brimwell
