#pragma once

// The copies column of a shared response's row: each holding log's own copy, so that
// rewriting one holder leaves the response what the others hold. NULL while one log holds it.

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
std::string idBytes(std::int64_t id);

// Per holder its log's number, the time and the four counts, 8 bytes each in the machine's
// byte order.
std::string encodeHolders(const std::vector<Holder>& holders);
// Absent for a blob this store did not write.
std::optional<std::vector<Holder>> decodeHolders(std::string_view blob);

// A blob column as a view; absent for NULL.
std::optional<std::string_view> columnBlob(const SQLiteStmt& stmt, int index);
// Binds a blob (copied), NULL when absent. Throws SQLiteError.
void bindBlob(SQLiteStmt& stmt, int index, std::optional<std::string_view> blob);

// Rewrites the copies column of rows moved from the layout that named logs by path, so that
// each holder is named by its log's number. Throws SQLiteError.
void renumberSharedCopies(SQLiteDB& db);

} // namespace brimwell
