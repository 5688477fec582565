// usage.db's schema, its migration and the meta key-value table.
#include "UsageIngest/IngestStore.hpp"

namespace brimwell {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT);\n"
    "CREATE TABLE IF NOT EXISTS file_cursor(path TEXT PRIMARY KEY, inode INTEGER, size INTEGER, mtime REAL,\n"
    "    byte_offset INTEGER, last_ts REAL, fingerprint INTEGER);\n"
    "CREATE TABLE IF NOT EXISTS usage_event(ts REAL NOT NULL, session_id TEXT, file_path TEXT NOT NULL,\n"
    "    model TEXT, model_class TEXT, input INTEGER, output INTEGER, cache_creation INTEGER,\n"
    "    cache_read INTEGER, effort TEXT, response_key INTEGER, copies BLOB);\n"
    "CREATE INDEX IF NOT EXISTS ix_event_ts ON usage_event(ts);\n"
    "CREATE INDEX IF NOT EXISTS ix_event_path ON usage_event(file_path);\n"
    "CREATE TABLE IF NOT EXISTS anchor(ts REAL NOT NULL, source TEXT, window TEXT, kind TEXT,\n"
    "    used_fraction REAL, resets_at REAL, UNIQUE(ts, window, source));\n";

// One row per API response: the copies Claude Code writes per content block merge into it.
// NULL keys (lines without both ids) never conflict.
constexpr const char* kResponseIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_event_response ON usage_event(response_key);";

// The rows of responses that more than one log holds, for finding them when one of those
// logs is rewritten.
constexpr const char* kSharedIndex =
    "CREATE INDEX IF NOT EXISTS ix_event_shared ON usage_event(file_path) WHERE copies IS NOT NULL;";

} // namespace

void IngestStore::migrate(SQLiteDB& db) {
    // One transaction: a crash between adding a column and flagging the reingest would
    // otherwise leave old rows that are never rebuilt.
    db.exec("BEGIN IMMEDIATE;");
    try {
        db.exec(kSchema);
        const bool addedEffort = addColumnIfMissing(db, "usage_event", "effort", "TEXT");
        // Rows stored before responses were keyed may hold every copy of a response.
        const bool addedKey = addColumnIfMissing(db, "usage_event", "response_key", "INTEGER");
        db.exec(kResponseIndex);
        // Each holding log's own copy of a shared response; NULL while one log holds it. Rows
        // stored before it existed name one holder and know of no other: rewriting that one
        // would drop a response the others still hold, so every log is read again once.
        const bool addedCopies = addColumnIfMissing(db, "usage_event", "copies", "BLOB");
        db.exec(kSharedIndex);
        // A cursor without a fingerprint was written before logs were told apart by their
        // bytes; it stays valid while its log is unchanged, and the log is read again whole
        // when it changes.
        addColumnIfMissing(db, "file_cursor", "fingerprint", "INTEGER");
        if (addedEffort || addedKey || addedCopies) setMeta(db, "reingest_pending", "1");
        setMeta(db, "schema_version", "2");
        db.exec("COMMIT;");
    } catch (...) {
        try {
            db.exec("ROLLBACK;");
        } catch (...) {
        }
        throw;
    }
}

bool IngestStore::addColumnIfMissing(SQLiteDB& db, const std::string& table, const std::string& column,
                                     const std::string& declaration) {
    {
        auto info = db.prepare("PRAGMA table_info(" + table + ");");
        while (info->step()) {
            if (info->columnText(1) == std::optional<std::string_view>(column)) return false;
        }
    }
    db.exec("ALTER TABLE " + table + " ADD COLUMN " + column + " " + declaration + ";");
    return true;
}

void IngestStore::setMeta(SQLiteDB& db, const std::string& key, const std::string& value) {
    auto stmt = db.prepare("INSERT INTO meta(key,value) VALUES(?,?) ON CONFLICT(key) DO UPDATE SET value=excluded.value;");
    stmt->bind(1, std::string_view(key));
    stmt->bind(2, std::string_view(value));
    stmt->step();
}

std::optional<std::string> IngestStore::meta(const std::string& key) {
    try {
        auto stmt = db_->prepare("SELECT value FROM meta WHERE key=?;");
        stmt->bind(1, std::string_view(key));
        if (!stmt->step()) return std::nullopt;
        auto value = stmt->columnText(0);
        if (!value) return std::nullopt;
        return std::string(*value);
    } catch (const SQLiteError&) {
        return std::nullopt;
    }
}

void IngestStore::clearMeta(const std::string& key) {
    try {
        auto stmt = db_->prepare("DELETE FROM meta WHERE key=?;");
        stmt->bind(1, std::string_view(key));
        stmt->step();
    } catch (const SQLiteError&) {
    }
}

} // namespace brimwell
