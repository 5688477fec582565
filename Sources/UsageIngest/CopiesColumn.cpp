#include "UsageIngest/CopiesColumn.hpp"

#include "UsageIngest/RowNumbers.hpp"

#include <sqlite3.h>

#include <cstring>

namespace brimwell {

std::string idBytes(std::int64_t id) { return std::string(reinterpret_cast<const char*>(&id), sizeof id); }

std::string encodeHolders(const std::vector<Holder>& holders) {
    std::string blob;
    for (const Holder& h : holders) {
        blob += idBytes(h.file);
        blob.append(reinterpret_cast<const char*>(&h.ts), sizeof h.ts);
        blob.append(reinterpret_cast<const char*>(h.counts.data()), sizeof h.counts);
    }
    return blob;
}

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

namespace {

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

} // namespace

void renumberSharedCopies(SQLiteDB& db) {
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
            // A blob the old layout did not write names nobody: the row has one holder.
            if (auto old = decodePathHolders(columnBlob(*q, 1).value_or(std::string_view()))) {
                std::vector<Holder> holders;
                for (auto& [path, h] : *old) {
                    h.file = numbers.fileId(path, RowNumbers::Missing::create);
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

} // namespace brimwell
