#pragma once

// The copies column of a response's row: each log's own copy, once more than one log holds the
// response, so that rewriting one of them leaves the response what the others hold. NULL
// while one log holds it.

#include "UsageIngest/ResponseCopies.hpp"
#include "UsageIngest/SQLiteDB.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brimwell {

// A log's number as it stands in the column: rows whose copies may name the log hold these 8
// bytes. They may also turn up inside a time or a count; decoding the column tells.
std::string logIdBytes(std::int64_t logId);

// Per copy its log's number, the time and the four counts, 8 bytes each in the machine's byte
// order.
std::string encodeCopies(const std::vector<LogCopy>& copies);
// Absent for a blob this store did not write.
std::optional<std::vector<LogCopy>> decodeCopies(std::string_view blob);

// A blob column as a view; absent for NULL.
std::optional<std::string_view> columnBlob(const SQLiteStmt& stmt, int index);
// Binds a blob (copied), NULL when absent. Throws SQLiteError.
void bindBlob(SQLiteStmt& stmt, int index, std::optional<std::string_view> blob);

// Rewrites the copies column of rows moved from the layout that named logs by path, so that
// each copy names its log by number. Throws SQLiteError.
void renumberCopies(SQLiteDB& db);

} // namespace brimwell
