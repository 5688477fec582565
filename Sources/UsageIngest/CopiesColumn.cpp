/*
 * Encodes and decodes the copies column: each copy is a fixed-size record (log number, time, four
 * counts, 8 bytes each) in the machine's byte order, with helpers that move blobs between
 * statements and views. renumberCopies works in two passes. It first reads every row that has
 * copies, decodes each blob in the path-naming layout and swaps each path for its log number. Only
 * once that select and its RowNumbers are out of scope does it write each row back.
 */
#include "UsageIngest/CopiesColumn.hpp"

#include "UsageIngest/RowNumbers.hpp"

#include <sqlite3.h>

#include <cstring>

namespace brimwell {

std::string logIdBytes(std::int64_t logId) { return std::string(reinterpret_cast<const char*>(&logId), sizeof logId); }

std::string encodeCopies(const std::vector<LogCopy>& copies) {
    std::string blob;
    for (const LogCopy& c : copies) {
        blob += logIdBytes(c.logId);
        blob.append(reinterpret_cast<const char*>(&c.ts), sizeof c.ts);
        blob.append(reinterpret_cast<const char*>(c.counts.data()), sizeof c.counts);
    }
    return blob;
}

std::optional<std::vector<LogCopy>> decodeCopies(std::string_view blob) {
    std::vector<LogCopy> copies;
    LogCopy c;
    constexpr std::size_t size = sizeof c.logId + sizeof c.ts + sizeof c.counts;
    // A length that is not a whole number of records is rejected: with 32-byte records, 64 bytes
    // give two copies and 40 bytes give none. An empty blob decodes to an empty list.
    if (blob.size() % size != 0) return std::nullopt;
    for (; !blob.empty(); blob.remove_prefix(size)) {
        std::memcpy(&c.logId, blob.data(), sizeof c.logId);
        std::memcpy(&c.ts, blob.data() + sizeof c.logId, sizeof c.ts);
        std::memcpy(c.counts.data(), blob.data() + sizeof c.logId + sizeof c.ts, sizeof c.counts);
        copies.push_back(c);
    }
    return copies;
}

std::optional<std::string_view> columnBlob(const SQLiteStmt& stmt, int index) {
    const void* data = sqlite3_column_blob(stmt.stmt(), index);
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both read as
    // absent here.
    if (!data) return std::nullopt;
    return std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(sqlite3_column_bytes(stmt.stmt(), index)));
}

void bindBlob(SQLiteStmt& stmt, int index, std::optional<std::string_view> blob) {
    if (!blob) return stmt.bindNull(index);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive this call.
    const int rc = sqlite3_bind_blob64(stmt.stmt(), index, blob->data(), blob->size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) throw SQLiteError(sqlite3_errmsg(sqlite3_db_handle(stmt.stmt())), rc);
}

namespace {

// The copies column as the layout that named logs by path wrote it: per copy its log's path's
// length (4 bytes), the path, the time and the four counts. Absent for a blob that layout did
// not write.
std::optional<std::vector<std::pair<std::string, LogCopy>>> decodePathCopies(std::string_view blob) {
    std::vector<std::pair<std::string, LogCopy>> copies;
    while (!blob.empty()) {
        std::uint32_t length = 0;
        if (blob.size() < sizeof length) return std::nullopt;
        std::memcpy(&length, blob.data(), sizeof length);
        blob.remove_prefix(sizeof length);
        LogCopy c;
        // The sum is taken in size_t, so a 32-bit length near its maximum cannot wrap past the
        // check. A truncated record makes the whole blob unreadable in this layout.
        if (blob.size() < std::size_t{length} + sizeof c.ts + sizeof c.counts) return std::nullopt;
        std::string path(blob.data(), length);
        blob.remove_prefix(length);
        std::memcpy(&c.ts, blob.data(), sizeof c.ts);
        blob.remove_prefix(sizeof c.ts);
        std::memcpy(c.counts.data(), blob.data(), sizeof c.counts);
        blob.remove_prefix(sizeof c.counts);
        copies.emplace_back(std::move(path), c);
    }
    return copies;
}

} // namespace

void renumberCopies(SQLiteDB& db) {
    struct Row {
        std::int64_t rowid;
        std::optional<std::string> copies;
    };
    std::vector<Row> rows;
    {
        auto q = db.prepare("SELECT rowid,copies FROM usage_event WHERE copies IS NOT NULL;");
        RowNumbers numbers(db);
        while (q->step()) {
            Row row{q->columnInt64(0), std::nullopt};
            // A blob the old layout did not write names no log: the row has one copy.
            if (auto old = decodePathCopies(columnBlob(*q, 1).value_or(std::string_view()))) {
                std::vector<LogCopy> copies;
                for (auto& [path, c] : *old) {
                    // A path without a number yet is given one rather than dropped.
                    c.logId = numbers.logId(path, RowNumbers::Missing::create);
                    copies.push_back(c);
                }
                // An old blob that held no copies is written back as NULL, the same as a blob that
                // layout did not write.
                if (!copies.empty()) row.copies = encodeCopies(copies);
            }
            rows.push_back(std::move(row));
        }
    }
    auto update = db.prepare("UPDATE usage_event SET copies=? WHERE rowid=?;");
    for (const Row& row : rows) {
        // Each row rebinds both parameters, so the statement is reset before every use.
        update->reset();
        bindBlob(*update, 1, row.copies ? std::optional<std::string_view>(*row.copies) : std::nullopt);
        update->bind(2, row.rowid);
        update->step();
    }
}

} // namespace brimwell
