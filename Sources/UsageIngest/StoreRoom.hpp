#pragma once
// Room on the disk for the store's two steps that write the whole database again: moving the
// events of an earlier layout into the current one, and the compaction that then gives the
// old rows' pages back. Run on a nearly full disk, either one fills it to the last byte before
// it fails, and a move that commits leaves its log as large as the database. So each step
// asks for its room first and is not run without it, a step that fails hands its log back,
// and one that failed for want of room is not run again in this process until the disk has
// more room than it had then (the app retries a failed open every 30 seconds).

#include "UsageIngest/SQLiteDB.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace brimwell {

// A step of the store that was not run, or failed, for want of room on the disk. Its text
// says what needs how much room where, and how much there is.
class NoRoomError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace StoreRoom {

enum class Step { upgrade, compaction };

// The first column of the first row of `sql`, as a whole number. Throws SQLiteError.
std::uint64_t scalar(SQLiteDB& db, const char* sql);

// The bytes the database's pages in use take (its free pages not counted): what a step that
// writes them all again needs per copy it writes. Throws SQLiteError.
std::uint64_t bytesInUse(SQLiteDB& db);

// Runs `work`, a step on the database file of `db` that needs about `need` bytes on its
// disk. Without them (or, once the step failed for want of room in this process, without
// more than there were then) it is not run and NoRoomError is thrown. After any failure of
// `work` the log is checkpointed and cut back to nothing; a failure for want of room is
// thrown as NoRoomError, any other as it was. An in-memory database, or a disk whose room
// cannot be told, runs `work` as it is.
void run(SQLiteDB& db, Step step, std::uint64_t need, const std::function<void()>& work);

// Moves the log's pages into the database file and cuts the log to nothing. What cannot be
// done now (a reader in the way, no room to grow the file) is left for a later checkpoint.
// Never throws.
void giveBack(SQLiteDB& db);

// "Upgrading usage.db needs 120 MB free on /home (35 MB free now)". Megabytes of 1,000,000
// bytes, the need rounded up and the room down.
std::string text(Step step, const std::string& fileName, std::uint64_t need, std::uint64_t available,
                 const std::filesystem::path& mountPoint);

} // namespace StoreRoom
} // namespace brimwell
