/*
 * Maps log paths and label texts to their row ids in log_file and label, making rows when asked,
 * and binds one event's eleven columns to a statement. idOf is the shared lookup-then-insert step.
 * labelId puts a per-object cache in front of it, indexed by the interned text's number, so each
 * text reaches the database once.
 */
#include "UsageIngest/RowNumbers.hpp"

#include <sqlite3.h>

namespace brimwell {

RowNumbers::RowNumbers(SQLiteDB& db)
    : fileLookup_(db.prepare("SELECT id FROM log_file WHERE path=?;")),
      fileInsert_(db.prepare("INSERT INTO log_file(path) VALUES(?);")),
      labelLookup_(db.prepare("SELECT id FROM label WHERE text=?;")),
      labelInsert_(db.prepare("INSERT INTO label(text) VALUES(?);")) {}

namespace {

// The id `lookup` finds for `text`; when none and `insert` is given, the id of a new row.
std::int64_t idOf(SQLiteStmt& lookup, SQLiteStmt* insert, std::string_view text) {
    lookup.reset();
    lookup.bind(1, text);
    // A row id of 0 means "not found" here, which is also what logId returns under Missing::zero.
    std::int64_t id = lookup.step() ? lookup.columnInt64(0) : 0;
    lookup.reset();
    if (id == 0 && insert) {
        insert->reset();
        insert->bind(1, text);
        insert->step();
        insert->reset();
        // The id is read from the insert statement's own connection right after its step, so it is
        // the row just made.
        id = sqlite3_last_insert_rowid(sqlite3_db_handle(insert->stmt()));
    }
    return id;
}

} // namespace

std::int64_t RowNumbers::logId(std::string_view path, Missing missing) {
    return idOf(*fileLookup_, missing == Missing::create ? fileInsert_.get() : nullptr, path);
}

std::int64_t RowNumbers::labelId(InternedText text) {
    if (text.empty()) return 0;
    // Grows 1024 slots past the needed one, so a run of new texts does not resize the vector each
    // time.
    if (text.id() >= labels_.size()) labels_.resize(text.id() + 1024, 0);
    std::int64_t& id = labels_[text.id()];
    if (id == 0) id = idOf(*labelLookup_, labelInsert_.get(), text.view());
    return id;
}

int bindEvent(sqlite3_stmt* s, int first, const UsageEvent& e, std::int64_t session, std::int64_t logId,
              std::int64_t model, std::optional<std::uint64_t> key) {
    auto text = [s](int index, std::string_view value) {
        return sqlite3_bind_text64(s, index, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
    };
    auto label = [s](int index, std::int64_t id) { return id ? sqlite3_bind_int64(s, index, id) : sqlite3_bind_null(s, index); };
    // Each bind's code is OR-ed in. SQLITE_OK is 0, so any failure leaves rc nonzero, though not
    // always as a single valid code.
    int rc = sqlite3_bind_double(s, first, e.ts.secondsSince1970());
    rc |= label(first + 1, session);
    rc |= sqlite3_bind_int64(s, first + 2, logId);
    rc |= label(first + 3, model);
    rc |= text(first + 4, rawValue(e.modelClass));
    rc |= sqlite3_bind_int64(s, first + 5, e.input);
    rc |= sqlite3_bind_int64(s, first + 6, e.output);
    rc |= sqlite3_bind_int64(s, first + 7, e.cacheCreation);
    rc |= sqlite3_bind_int64(s, first + 8, e.cacheRead);
    rc |= e.effort ? text(first + 9, rawValue(*e.effort)) : sqlite3_bind_null(s, first + 9);
    // Keys above INT64_MAX are stored as negative numbers; casting the column back to unsigned
    // gives the key again.
    rc |= key ? sqlite3_bind_int64(s, first + 10, static_cast<sqlite3_int64>(*key)) : sqlite3_bind_null(s, first + 10);
    return rc;
}

} // namespace brimwell
