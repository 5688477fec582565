#pragma once

#include "UsageIngest/SQLiteError.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace brimwell {

class SQLiteStmt;

// One open SQLite connection, closed when the object goes away. Statements prepared on it
// must be released before it.
class SQLiteDB {
public:
    // Who keeps two threads from using the connection at once: SQLite, with a lock taken in
    // every call (serialized), or the caller, which then must never share it unguarded.
    enum class Locking { serialized, byCaller };

    // Where the WAL's index lives: in the file beside the database that every connection to it
    // shares, or in this connection's own memory. The memory needs no room on the disk (the
    // file does, and cannot be made on a full one), but keeps every other connection out for
    // as long as this one is open.
    enum class WalIndex { sharedFile, ownMemory };

    // How long a call waits for a lock another connection holds (a backup tool or the sqlite3
    // shell reading the file, say) before it fails with SQLITE_BUSY.
    static constexpr int busyTimeoutMs = 5000;

    // Opens or creates the database at `path` (":memory:" for a private in-memory one),
    // read-write, with WAL, synchronous NORMAL, foreign keys on and the busy timeout above. A
    // file created here gets pages of `newPageSize` bytes (a power of two from 512 to 65536;
    // 0 keeps SQLite's default); an existing file keeps its own. Throws SQLiteError.
    explicit SQLiteDB(const std::string& path, int newPageSize = 0, Locking locking = Locking::serialized,
                      WalIndex walIndex = WalIndex::sharedFile);
    // Opens the database at `path` read-only, for one thread at a time (no lock of SQLite's
    // own), with the busy timeout above. Throws SQLiteError.
    struct ReadOnly {};
    SQLiteDB(ReadOnly, const std::string& path);
    ~SQLiteDB();
    SQLiteDB(const SQLiteDB&) = delete;
    SQLiteDB& operator=(const SQLiteDB&) = delete;

    // Runs one or more statements, discarding result rows. Throws SQLiteError.
    void exec(const std::string& sql);
    // Compiles one statement. Throws SQLiteError, also for a text without a statement.
    std::unique_ptr<SQLiteStmt> prepare(const std::string& sql);

    // The rowid of the last inserted row on this connection.
    std::int64_t lastInsertRowid() const;
    // Rows changed by the last finished INSERT, UPDATE or DELETE.
    std::int64_t changes() const;

    sqlite3* handle() const { return handle_; }

private:
    // Opens `path` with SQLite's `flags`; nothing is left open when it throws SQLiteError.
    void open(const std::string& path, int flags);

    sqlite3* handle_ = nullptr;
};

// One prepared statement, finalized when the object goes away. Parameters are numbered
// from 1, result columns from 0. Binding failures throw SQLiteError.
class SQLiteStmt {
public:
    SQLiteStmt(sqlite3_stmt* stmt, sqlite3* db) : stmt_(stmt), db_(db) {}
    ~SQLiteStmt();
    SQLiteStmt(const SQLiteStmt&) = delete;
    SQLiteStmt& operator=(const SQLiteStmt&) = delete;

    // True when a result row is ready, false when the statement has finished.
    // Throws SQLiteError with the connection's message and the step's result code.
    bool step();
    // Steps a write once: true when it ran, false when it broke a constraint (nothing was
    // written). Throws SQLiteError for any other failure.
    bool stepWrite();
    // Rewinds the statement and clears its bindings, ready to run again.
    void reset();

    // Text is always copied by SQLite before the call returns.
    void bind(int index, std::string_view text);
    void bind(int index, std::int64_t value);
    void bind(int index, double value);
    void bindNull(int index);
    // An absent value binds NULL.
    void bind(int index, const std::optional<std::string_view>& text);
    void bind(int index, const std::optional<double>& value);

    // Column text; absent for NULL.
    std::optional<std::string_view> columnText(int index) const;
    // NULL reads as 0.
    std::int64_t columnInt64(int index) const;
    double columnDouble(int index) const;
    bool columnIsNull(int index) const;

    sqlite3_stmt* stmt() const { return stmt_; }

private:
    void check(int rc);
    sqlite3_stmt* stmt_;
    sqlite3* db_; // not owned; only for error messages
};

} // namespace brimwell
