#pragma once
// Room on the disk for the store's steps that write: moving the events of an earlier layout
// into the current one and the compaction that then shrinks the file by the old rows' pages
// (both write the whole database again), and storing what a sync read. Run on a nearly full
// disk, any of them fills it to the last byte before it fails, and the WAL keeps what it took.
// So each step asks for its room first and is not run without it, a step that fails cuts the
// WAL back, and one that failed for want of room is not run again in this process until the
// disk has more room than it had then (the app retries a failed open, and syncs, every 30
// seconds).

#include "Platform/DiskSpace.hpp"
#include "UsageIngest/SQLiteDB.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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

// Storing what a sync read needs room it cannot tell beforehand: it is tried whatever the
// room, and after a failure for want of it waits for more room than there was.
enum class Step { upgrade, compaction, storing };

// The first column of the first row of `sql`, as a whole number. Throws SQLiteError.
std::uint64_t scalar(SQLiteDB& db, const char* sql);

// The bytes the database's pages in use take (its free pages not counted): what a step that
// writes them all again needs per copy it writes. Throws SQLiteError.
std::uint64_t bytesInUse(SQLiteDB& db);

// Whether a step that failed for want of room waits for more room than it had: a step that
// shows its work before storing it (a first sync hands its events over) is tried at every
// chance instead, or what it showed would go again.
enum class Hold { untilMoreRoom, no };

// One try at a step on the database file of `db` that needs about `need` bytes on its disk,
// for a step that runs in pieces of its own (`run` wraps one that runs in one call).
class Attempt {
public:
    // Throws NoRoomError when the step is not to be tried now: without `need` bytes free, or,
    // once it failed for want of room in this process, without more than there were then. An
    // in-memory database, or a disk whose room cannot be told, is always tried.
    Attempt(SQLiteDB& db, Step step, std::uint64_t need);
    // Only inside a catch block, once the step's transaction has ended: checkpoints the WAL
    // and cuts it back to nothing, then throws the failure being handled, one for want of room
    // (awaited as `hold` says) as NoRoomError, any other as it was.
    [[noreturn]] void failed(Hold hold = Hold::untilMoreRoom);
    // Only once the step's transaction was rolled back, for a step that learns its need as it
    // goes: it needs `need` bytes in all. Cuts the WAL back, waits for that much room and
    // throws NoRoomError.
    [[noreturn]] void lacks(std::uint64_t need);
    // The step is done: what room it waited for is forgotten.
    void succeeded();
    // The room on the disk before the try; absent where it is not told (then never lacking).
    std::optional<std::uint64_t> room() const;

private:
    SQLiteDB& db_;
    Step step_;
    std::uint64_t need_;
    std::string file_; // empty for an in-memory database
    std::optional<platform::DiskSpace> space_; // before the try
};

// Runs `work`, a step on the database file of `db` that needs about `need` bytes on its
// disk. Without them (or, once the step failed for want of room in this process, without
// more than there were then) it is not run and NoRoomError is thrown. After any failure of
// `work` the WAL is checkpointed and cut back to nothing; a failure for want of room is
// thrown as NoRoomError, any other as it was. An in-memory database, or a disk whose room
// cannot be told, runs `work` as it is.
void run(SQLiteDB& db, Step step, std::uint64_t need, const std::function<void()>& work);

// Moves the WAL's pages into the database file and cuts the WAL to nothing. What cannot be
// done now (a reader in the way, no room to grow the file) is left for a later checkpoint.
// Never throws.
void cutWalBack(SQLiteDB& db);

// "Upgrading usage.db needs 120 MB free on /home (35 MB free now)". Megabytes of 1,000,000
// bytes, the need rounded up and the room down. Storing, whose need is not known, says
// "No room on /home to store new use (1 MB free)".
std::string text(Step step, const std::string& fileName, std::uint64_t need, std::uint64_t available,
                 const std::filesystem::path& mountPoint);

// The store's connection to the database at `path`, opened as SQLiteDB(path, newPageSize,
// Locking::byCaller) opens it; when that fails for want of room (a full disk has none for the
// WAL's shared index), with the index in the connection's own memory instead, so what is
// stored can still be read. Throws SQLiteError, that of the first try when both fail.
struct Opened {
    std::unique_ptr<SQLiteDB> db;
    SQLiteDB::WalIndex walIndex = SQLiteDB::WalIndex::sharedFile;
};
Opened open(const std::string& path, int newPageSize);

} // namespace StoreRoom
} // namespace brimwell
