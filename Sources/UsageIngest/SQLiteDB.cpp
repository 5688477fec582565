#include "UsageIngest/SQLiteDB.hpp"

#include <sqlite3.h>

namespace brimwell {

namespace {

std::string messageOf(sqlite3* db, const char* fallback) {
    const char* m = db ? sqlite3_errmsg(db) : nullptr;
    return m ? std::string(m) : std::string(fallback);
}

} // namespace

// A serialized connection may be shared across threads under SQLite's full mutex; otherwise SQLite
// takes no locks and each thread needs its own connection.
SQLiteDB::SQLiteDB(const std::string& path, int newPageSize, Locking locking, WalIndex walIndex) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                      (locking == Locking::serialized ? SQLITE_OPEN_FULLMUTEX : SQLITE_OPEN_NOMUTEX);
    open(path, flags);
    try {
        // Only an empty file takes a page size, and only before WAL is switched on.
        if (newPageSize > 0) exec("PRAGMA page_size=" + std::to_string(newPageSize) + ";");
        // The index goes into memory only when the mode is set before the WAL is first used.
        if (walIndex == WalIndex::ownMemory) exec("PRAGMA locking_mode=EXCLUSIVE;");
        // WAL lets readers go on while one writer commits, and NORMAL syncs only at checkpoints in
        // WAL mode. Foreign keys stay off in SQLite unless turned on for each connection.
        exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    } catch (...) {
        // A constructor that throws runs no destructor, so the handle is closed here.
        sqlite3_close(handle_);
        handle_ = nullptr;
        throw;
    }
}

SQLiteDB::SQLiteDB(ReadOnly, const std::string& path) { open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX); }

void SQLiteDB::open(const std::string& path, int flags) {
    const int rc = sqlite3_open_v2(path.c_str(), &handle_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open still returns a handle to close.
        std::string message = messageOf(handle_, "open failed");
        sqlite3_close(handle_);
        handle_ = nullptr;
        throw SQLiteError(std::move(message), rc);
    }
    // A locked database is retried for up to busyTimeoutMs before a statement fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(handle_, busyTimeoutMs);
}

SQLiteDB::~SQLiteDB() {
    if (handle_) sqlite3_close(handle_);
}

void SQLiteDB::exec(const std::string& sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(handle_, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? std::string(error) : std::string("exec failed");
        sqlite3_free(error);
        throw SQLiteError(std::move(message), rc);
    }
}

std::unique_ptr<SQLiteStmt> SQLiteDB::prepare(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(handle_, sql.c_str(), -1, &stmt, nullptr);
    // SQL that holds no statement (empty, or only a comment) gives SQLITE_OK with a null stmt, and
    // that is thrown as a failure too.
    if (rc != SQLITE_OK || !stmt) {
        std::string message = messageOf(handle_, "prepare failed");
        if (stmt) sqlite3_finalize(stmt);
        throw SQLiteError(std::move(message), rc);
    }
    return std::make_unique<SQLiteStmt>(stmt, handle_);
}

std::int64_t SQLiteDB::lastInsertRowid() const { return sqlite3_last_insert_rowid(handle_); }

std::int64_t SQLiteDB::changes() const { return sqlite3_changes64(handle_); }

SQLiteStmt::~SQLiteStmt() { sqlite3_finalize(stmt_); }

bool SQLiteStmt::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw SQLiteError(messageOf(db_, "step failed"), rc);
}

bool SQLiteStmt::stepWrite() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) return true;
    // The mask keeps the primary code, so any constraint violation (unique, foreign key, not null)
    // returns false for the caller to handle instead of throwing.
    if ((rc & 0xff) == SQLITE_CONSTRAINT) return false;
    throw SQLiteError(messageOf(db_, "step failed"), rc);
}

void SQLiteStmt::reset() {
    // reset repeats the last step's error code; that failure was already reported by step().
    sqlite3_reset(stmt_);
    // Bindings are cleared as well, so a parameter not bound again before the next step reads as
    // NULL, not as its last value.
    sqlite3_clear_bindings(stmt_);
}

void SQLiteStmt::check(int rc) {
    if (rc != SQLITE_OK) throw SQLiteError(messageOf(db_, "bind failed"), rc);
}

void SQLiteStmt::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view may die once this returns.
    check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void SQLiteStmt::bind(int index, std::int64_t value) { check(sqlite3_bind_int64(stmt_, index, value)); }

void SQLiteStmt::bind(int index, double value) { check(sqlite3_bind_double(stmt_, index, value)); }

void SQLiteStmt::bindNull(int index) { check(sqlite3_bind_null(stmt_, index)); }

void SQLiteStmt::bind(int index, const std::optional<std::string_view>& text) {
    text ? bind(index, *text) : bindNull(index);
}

void SQLiteStmt::bind(int index, const std::optional<double>& value) {
    value ? bind(index, *value) : bindNull(index);
}

std::optional<std::string_view> SQLiteStmt::columnText(int index) const {
    // The text is fetched before its byte count. The view points into SQLite's memory and lasts
    // only until the statement next steps, resets or is finalized.
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    if (!text) return std::nullopt;
    return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

std::int64_t SQLiteStmt::columnInt64(int index) const { return sqlite3_column_int64(stmt_, index); }

double SQLiteStmt::columnDouble(int index) const { return sqlite3_column_double(stmt_, index); }

// Tells a NULL column from a 0, since columnInt64 and columnDouble both return 0 for NULL.
bool SQLiteStmt::columnIsNull(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }

} // namespace brimwell
