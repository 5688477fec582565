#pragma once

#include "UsageIngest/SQLiteDB.hpp"
#include "UsageModel/InternedText.hpp"
#include "UsageModel/UsageEvent.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace brimwell {

// The numbers an event row names its log and its texts (session id, model name) by: each
// log's path is stored once in log_file, each text once in label.
class RowNumbers {
public:
    explicit RowNumbers(SQLiteDB& db);

    // The log's number; with `create`, a new one when it has none, else 0. Throws SQLiteError.
    enum class Missing { create, zero };
    std::int64_t logId(std::string_view path, Missing missing);
    // The label's number, made when new; 0 (stored as NULL) for the empty text. A text is
    // looked up once in this object's life, not once a row. Throws SQLiteError.
    std::int64_t labelId(InternedText text);

private:
    std::unique_ptr<SQLiteStmt> fileLookup_, fileInsert_, labelLookup_, labelInsert_;
    // Label numbers by InternedText number, 0 where not yet looked up.
    std::vector<std::int64_t> labels_;
};

// Binds an event's columns, from ts to response_key, to the parameters from `first` on; the
// texts without a copy (they outlive the step). Labels numbered 0 are the empty text (NULL).
// SQLite's result code: SQLITE_OK unless a bind failed.
int bindEvent(sqlite3_stmt* s, int first, const UsageEvent& e, std::int64_t session, std::int64_t logId,
              std::int64_t model, std::optional<std::uint64_t> key);

} // namespace brimwell
