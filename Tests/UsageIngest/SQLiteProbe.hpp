#pragma once
// Reads one value out of a database file, beside the store under test, to see what it wrote.

#include "UsageIngest/SQLiteDB.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace brimwell::testing {

// The first text column of the first row of `sql`, through a connection of its own.
inline std::optional<std::string> scalar(const std::filesystem::path& db, const std::string& sql) {
    SQLiteDB conn(db.string());
    auto stmt = conn.prepare(sql);
    if (!stmt->step()) return std::nullopt;
    auto text = stmt->columnText(0);
    return text ? std::optional<std::string>(*text) : std::nullopt;
}

} // namespace brimwell::testing
