#include "UsageIngest/StoreRoom.hpp"

#include "Platform/DiskSpace.hpp"

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <optional>
#include <utility>

namespace brimwell::StoreRoom {

namespace {

// Per database file and step: the room on the disk a step that failed for want of it waits
// for before it is tried again. Kept for the process, not in the file: a failed step leaves
// nothing written.
struct AwaitedRoom {
    std::mutex mutex;
    std::map<std::pair<std::string, Step>, std::uint64_t> needs;
};

AwaitedRoom& awaitedRoom() {
    static AwaitedRoom awaited;
    return awaited;
}

std::optional<std::uint64_t> roomAwaited(const std::string& file, Step step) {
    std::lock_guard lock(awaitedRoom().mutex);
    auto it = awaitedRoom().needs.find({file, step});
    if (it == awaitedRoom().needs.end()) return std::nullopt;
    return it->second;
}

// Absent `need`: the step waits for no room any more.
void awaitRoom(const std::string& file, Step step, std::optional<std::uint64_t> need) {
    std::lock_guard lock(awaitedRoom().mutex);
    if (need) awaitedRoom().needs[{file, step}] = *need;
    else awaitedRoom().needs.erase({file, step});
}

// A full disk shows as SQLITE_FULL where SQLite sees ENOSPC on a write; a quota or a file
// size limit comes through as an I/O error, whose system reason SQLite does not always keep.
// These steps do little but write, so an I/O error in one is taken for a write the disk
// refused: at worst a failing disk is not written over again until it has more room.
bool forWantOfRoom(const SQLiteError& error) {
    const int primary = error.code() & 0xff;
    return primary == SQLITE_FULL || primary == SQLITE_IOERR;
}

std::string fileNameOf(const std::string& file) { return std::filesystem::path(file).filename().string(); }

} // namespace

std::uint64_t scalar(SQLiteDB& db, const char* sql) {
    auto stmt = db.prepare(sql);
    stmt->step();
    return static_cast<std::uint64_t>(stmt->columnInt64(0));
}

std::uint64_t bytesInUse(SQLiteDB& db) {
    const std::uint64_t pages = scalar(db, "PRAGMA page_count;");
    const std::uint64_t free = scalar(db, "PRAGMA freelist_count;");
    return (pages - std::min(pages, free)) * scalar(db, "PRAGMA page_size;");
}

void cutWalBack(SQLiteDB& db) {
    try {
        db.exec("PRAGMA wal_checkpoint(TRUNCATE);");
    } catch (const SQLiteError&) {
    }
}

Attempt::Attempt(SQLiteDB& db, Step step, std::uint64_t need) : db_(db), step_(step), need_(need) {
    const char* name = sqlite3_db_filename(db.handle(), "main");
    file_ = name ? name : "";
    if (!file_.empty()) space_ = platform::diskSpace(file_);
    if (!space_) return;
    const std::uint64_t wanted = std::max(need, roomAwaited(file_, step).value_or(0));
    if (space_->available < wanted)
        throw NoRoomError(text(step, fileNameOf(file_), wanted, space_->available, space_->mountPoint));
}

void Attempt::failed(Hold hold) {
    if (!file_.empty()) cutWalBack(db_);
    try {
        throw;
    } catch (const SQLiteError& error) {
        if (!space_ || !forWantOfRoom(error)) throw;
        // It needed more than there was; how much more is not known, so at least its own
        // estimate more (a byte, for a step that has none).
        const std::uint64_t more = space_->available + std::max<std::uint64_t>(need_, 1);
        if (hold == Hold::untilMoreRoom) awaitRoom(file_, step_, more);
        const auto now = platform::diskSpace(file_).value_or(*space_);
        throw NoRoomError(text(step_, fileNameOf(file_), more, now.available, now.mountPoint));
    }
}

void Attempt::lacks(std::uint64_t need) {
    if (!file_.empty()) cutWalBack(db_);
    if (space_) awaitRoom(file_, step_, need);
    const auto now = space_ ? platform::diskSpace(file_).value_or(*space_) : platform::DiskSpace{};
    throw NoRoomError(text(step_, fileNameOf(file_), need, now.available, now.mountPoint));
}

std::optional<std::uint64_t> Attempt::room() const {
    if (!space_) return std::nullopt;
    return space_->available;
}

void Attempt::succeeded() {
    if (space_) awaitRoom(file_, step_, std::nullopt);
}

void run(SQLiteDB& db, Step step, std::uint64_t need, const std::function<void()>& work) {
    Attempt attempt(db, step, need);
    try {
        work();
    } catch (...) {
        attempt.failed();
    }
    attempt.succeeded();
}

Opened open(const std::string& path, int newPageSize) {
    try {
        return {std::make_unique<SQLiteDB>(path, newPageSize, SQLiteDB::Locking::byCaller)};
    } catch (const SQLiteError& error) {
        if (!forWantOfRoom(error)) throw;
        try {
            return {std::make_unique<SQLiteDB>(path, newPageSize, SQLiteDB::Locking::byCaller, SQLiteDB::WalIndex::ownMemory),
                    SQLiteDB::WalIndex::ownMemory};
        } catch (const SQLiteError&) {
            throw error;
        }
    }
}

std::string text(Step step, const std::string& fileName, std::uint64_t need, std::uint64_t available,
                 const std::filesystem::path& mountPoint) {
    constexpr std::uint64_t mb = 1'000'000;
    if (step == Step::storing)
        // Short enough to stand whole in the popover's footer beside its buttons.
        return "No room on " + mountPoint.string() + " to store new use (" + std::to_string(available / mb) + " MB free)";
    const std::string what = step == Step::upgrade ? "Upgrading " + fileName : "Shrinking " + fileName + " after its upgrade";
    return what + " needs " + std::to_string((need + mb - 1) / mb) + " MB free on " + mountPoint.string() + " (" +
           std::to_string(available / mb) + " MB free now)";
}

} // namespace brimwell::StoreRoom
