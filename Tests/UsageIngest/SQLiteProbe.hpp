#pragma once
// Reads one value out of a database file, beside the store under test, to see what it wrote.

#include "UsageIngest/SQLiteDB.hpp"

#include <cstdint>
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

// Tells whether any other connection committed to a database file since it last looked: a
// pass that writes nothing leaves SQLite's data_version where it was.
class CommitWatch {
public:
    explicit CommitWatch(const std::filesystem::path& db) : conn_(db.string()) { last_ = version(); }
    bool committedSince() {
        const std::int64_t now = version();
        const bool committed = now != last_;
        last_ = now;
        return committed;
    }

private:
    std::int64_t version() {
        auto stmt = conn_.prepare("PRAGMA data_version;");
        return stmt->step() ? stmt->columnInt64(0) : -1;
    }
    SQLiteDB conn_;
    std::int64_t last_ = 0;
};

} // namespace brimwell::testing
