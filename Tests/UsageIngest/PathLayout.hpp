#pragma once

#include "UsageIngest/SQLiteDB.hpp"

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace brimwell::testing {

enum class SharedCopies { kept, notYetKept };

// Rewrites a database of the current layout into the one earlier builds wrote: each event row
// naming its log by path and holding its session id and model name as texts (the empty text
// where there is none), the copies of shared responses naming their logs by path.
// `notYetKept` goes back further, to before the copies column and cursor fingerprints.
inline void toPathLayout(const std::filesystem::path& db, SharedCopies copies = SharedCopies::kept) {
    SQLiteDB conn(db.string());
    conn.exec("BEGIN;"
              "CREATE TABLE old(ts REAL NOT NULL, session_id TEXT, file_path TEXT NOT NULL, model TEXT, model_class TEXT,"
              " input INTEGER, output INTEGER, cache_creation INTEGER, cache_read INTEGER, effort TEXT,"
              " response_key INTEGER, copies BLOB);"
              "INSERT INTO old(rowid,ts,session_id,file_path,model,model_class,input,output,cache_creation,cache_read,"
              " effort,response_key,copies)"
              " SELECT e.rowid,e.ts,coalesce(s.text,''),f.path,coalesce(m.text,''),e.model_class,e.input,e.output,"
              " e.cache_creation,e.cache_read,e.effort,e.response_key,e.copies FROM usage_event e"
              " JOIN log_file f ON f.id=e.file_id LEFT JOIN label s ON s.id=e.session_label"
              " LEFT JOIN label m ON m.id=e.model_label;");
    std::map<std::int64_t, std::string> paths;
    {
        auto files = conn.prepare("SELECT id,path FROM log_file;");
        while (files->step()) paths[files->columnInt64(0)] = std::string(*files->columnText(1));
    }
    // Per copy: 8-byte log number, time and four counts now; 4-byte path length, the path,
    // time and four counts then.
    std::vector<std::pair<std::int64_t, std::string>> rewritten;
    {
        auto shared = conn.prepare("SELECT rowid,copies FROM old WHERE copies IS NOT NULL;");
        while (shared->step()) {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(shared->stmt(), 1));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(shared->stmt(), 1));
            std::string blob;
            for (std::size_t at = 0; at + 48 <= size; at += 48) {
                std::int64_t file = 0;
                std::memcpy(&file, data + at, 8);
                const std::string& path = paths[file];
                const auto length = static_cast<std::uint32_t>(path.size());
                blob.append(reinterpret_cast<const char*>(&length), 4);
                blob += path;
                blob.append(data + at + 8, 40);
            }
            rewritten.emplace_back(shared->columnInt64(0), blob);
        }
    }
    for (const auto& [rowid, blob] : rewritten) {
        auto update = conn.prepare("UPDATE old SET copies=? WHERE rowid=?;");
        sqlite3_bind_blob(update->stmt(), 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        update->bind(2, rowid);
        update->step();
    }
    conn.exec("DROP TABLE usage_event; DROP TABLE log_file; DROP TABLE label;"
              "ALTER TABLE old RENAME TO usage_event;"
              "CREATE INDEX ix_event_ts ON usage_event(ts);"
              "CREATE INDEX ix_event_path ON usage_event(file_path);"
              "CREATE UNIQUE INDEX ux_event_response ON usage_event(response_key);"
              "CREATE INDEX ix_event_shared ON usage_event(file_path) WHERE copies IS NOT NULL;"
              "UPDATE meta SET value='2' WHERE key='schema_version';");
    if (copies == SharedCopies::notYetKept) {
        conn.exec("DROP INDEX ix_event_shared; ALTER TABLE usage_event DROP COLUMN copies;"
                  "ALTER TABLE file_cursor DROP COLUMN fingerprint;");
    }
    conn.exec("COMMIT; VACUUM;");
}

} // namespace brimwell::testing
