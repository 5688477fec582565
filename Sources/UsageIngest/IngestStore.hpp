#pragma once

#include "Platform/Date.hpp"
#include "UsageIngest/Compaction.hpp"
#include "UsageIngest/SQLiteDB.hpp"
#include "UsageModel/Anchor.hpp"
#include "UsageModel/EventSeries.hpp"
#include "UsageModel/IngestProgress.hpp"
#include "UsageModel/UsageEvent.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace brimwell {

struct FileStat;
struct LogPlan;
struct LogRead;

// What one sync did.
struct SyncStats {
    std::int64_t filesScanned = 0;    // files of the list taken up
    std::int64_t filesChanged = 0;    // files read that held at least one event or anchor
    // The two "inserted" counts are lines handed to the store, not rows stored: copies of a
    // response merge into one row, and an anchor stored already is not stored twice.
    std::int64_t eventsInserted = 0;  // usage lines read (merged copies included)
    std::int64_t anchorsInserted = 0; // anchor lines read (duplicates included)
    std::int64_t bytesRead = 0;       // bytes of complete lines consumed
    std::int64_t filesUnreadable = 0; // files that could not be opened or read; left as they were

    bool operator==(const SyncStats&) const = default;
};

// The one owner of usage.db in this process: brings it up to date with Claude Code's logs,
// reading each log from a stored byte cursor, and hands out the stored events and anchors.
// Another process may write the same file (a developer option beside the app, a second
// login): what it committed is in the list from this store's next read or sync on. Every operation is
// serialized on the store's own lock, so it may be called from any thread; its connection is
// used only under that lock. A sync reads and parses logs on worker threads of its own, which
// never touch the database, and a first load of the events reads through read-only
// connections of its own; both end before the call returns.
class IngestStore {
public:
    struct InMemory {};

    struct Span {
        std::int64_t count = 0;
        std::optional<Date> earliest;
        std::optional<Date> latest;
        bool operator==(const Span&) const = default;
    };

    using ProgressHandler = std::function<void(const IngestProgress&)>;
    // Given a first sync's events (what allEvents() will return once the sync is committed)
    // and the anchors stored so far, before the events are stored.
    using FirstSyncHandler = std::function<void(const EventList& events, const std::vector<Anchor>& anchors)>;

    // Opens (creating it and its folder when missing) and migrates the database at `path`; on
    // a disk too full to open it as usual, still for reading what is stored.
    // Throws std::filesystem::filesystem_error when the folder cannot be created, SQLiteError
    // when the file cannot be opened or migrated, NoRoomError when an upgrade of an earlier
    // layout has no room on the disk (the file is then left as it was).
    explicit IngestStore(const std::filesystem::path& path);
    // A private in-memory database. Throws SQLiteError.
    explicit IngestStore(InMemory);
    ~IngestStore();
    IngestStore(const IngestStore&) = delete;
    IngestStore& operator=(const IngestStore&) = delete;

    // Reads every listed log from its cursor to its last newline and stores its events and
    // anchors, all in one transaction. A log that cannot be read is counted in
    // filesUnreadable and keeps its events and cursor, except in the rebuild after an upgrade,
    // which takes them out (it is read whole once it can be). `progress` is called on the calling
    // thread while the store is busy, so it must not call back into the store. Throws
    // SQLiteError (after rolling everything back) when the database fails, NoRoomError when
    // what it read has no room on the disk (rolled back too, the WAL cut back; a later sync
    // tries again once the disk has more room than it had then, a first sync at once).
    // A first sync (one into an empty table) holds every event in memory before it stores
    // them, and hands them to `handOver` on the calling thread first: storing a long history
    // takes far longer than reading it, and a caller that shows them need not wait for that.
    // Like `progress`, it must not call back into the store. Should the sync fail after it, the
    // events it was given were never stored.
    SyncStats sync(const std::vector<std::filesystem::path>& files, const ProgressHandler& progress = {},
                   const FirstSyncHandler& handOver = {});

    // Every stored event, oldest first (equal times in storage order). Kept in memory after
    // the first call: a later one asks `PRAGMA data_version` and hands out the same list,
    // unless another connection committed since, which reads the table back whole. Throws
    // SQLiteError.
    EventList allEvents();
    // Builds what a first sync leaves for later, this store's or another process's on the same
    // file: its time, file and unique indexes (the next sync or open builds them otherwise) and
    // the move of its pages out of the WAL. Nothing to do after any other sync. Throws SQLiteError, NoRoomError when the indexes have no room on
    // the disk (none of them built and the WAL cut back; tried again, and new lines stored,
    // once the disk has the room the build found they need, their pages twice, or, when the
    // build itself ran out of room, more room than it had then).
    void finishFirstSync();

    // The stored events at or after `since` (all when absent), oldest first. Throws SQLiteError.
    std::vector<UsageEvent> events(std::optional<Date> since);
    // Every stored anchor, oldest first; rows with unknown texts are skipped. Throws SQLiteError.
    std::vector<Anchor> anchors();
    // How many events are stored, and the first and last event times. Throws SQLiteError.
    Span eventSpan();
    // Says so while the compaction after an upgrade waits for room on the disk (it is tried
    // again at each sync once there is room): "Shrinking usage.db after its upgrade needs 80 MB
    // free on /home (35 MB free now)". Absent otherwise.
    std::optional<std::string> roomNotice();

private:
    struct SyncRun;
    struct SyncPlan;

    // The file's size, modification time and file number; all 0 when it cannot be read.
    static FileStat fileStat(const std::filesystem::path& file);
    static void migrate(SQLiteDB& db);
    // The migration's work inside its transaction. Throws SQLiteError.
    static void migrateTables(SQLiteDB& db);
    // True when the table holds rows without the indexes a first sync leaves out: the process
    // that stored them ended before it built them. The migration leaves them to the open's
    // finishFirstSync(), which a disk without room for them does not fail. Throws SQLiteError.
    static bool indexesLeftOut(SQLiteDB& db);
    // Runs the compaction an upgrade left when there is room for it (Compaction); the list in
    // memory is read again after it.
    void compactIfPending();
    static void sizePageCache(SQLiteDB& db);
    static bool addColumnIfMissing(SQLiteDB& db, const std::string& table, const std::string& column,
                                   const std::string& declaration);
    static void setMeta(SQLiteDB& db, const std::string& key, const std::string& value);
    // The value of `key`; absent when there is none or it cannot be read.
    static std::optional<std::string> metaOf(SQLiteDB& db, const std::string& key);
    std::optional<std::string> meta(const std::string& key);
    void clearMeta(const std::string& key);

    // Plans every listed log from its stored cursor. Throws SQLiteError.
    SyncPlan planSync(SyncRun& run, const std::vector<std::filesystem::path>& files, const std::vector<FileStat>& stats);
    // True when usage_event holds no row. Throws SQLiteError.
    bool tableIsEmpty();
    // Reads and stores the planned logs as a first sync (FirstSync), hands its events over,
    // commits and keeps the list it made. Throws SQLiteError.
    void runFirstSync(SyncRun& run, SyncPlan& plan, const ProgressHandler& progress, const FirstSyncHandler& handOver);
    // Reads and stores the planned logs as any later sync (IncrementalSync), commits and makes
    // the list in memory follow. Throws SQLiteError.
    void runIncrementalSync(SyncRun& run, SyncPlan& plan, const ProgressHandler& progress);
    // Reads the logs the plan reads on worker threads and hands each one's read to `sync` in
    // list order. Throws SQLiteError.
    template <typename Sync>
    void readAndStore(SyncRun& run, SyncPlan& plan, Sync& sync, const ProgressHandler& progress);
    // Hands one log's read to `sync`, stores its anchors and its cursor. Throws SQLiteError.
    template <typename Sync>
    void storeLog(SyncRun& run, Sync& sync, const LogPlan& plan, LogRead& read);
    void writeCursor(SyncRun& run, const LogPlan& plan, const LogRead& read);
    std::vector<Anchor> readAnchors();
    void insertAnchor(SyncRun& run, const Anchor& anchor);
    // Deletes one log's events and cursor, so its next read starts from its first byte.
    // Throws SQLiteError.
    template <typename Sync>
    void forgetLog(SyncRun& run, Sync& sync, std::string_view path);
    // Lets the list in memory go: the next read loads it from the table again.
    void unloadEvents();
    // Puts back what a first sync changed about the connection (its page cache and automatic
    // checkpoints), once its transaction has ended; finishFirstSync() is the later step.
    void putConnectionBack();
    void finishFirstSyncLocked();
    // Builds the indexes a first sync left out, all or none, when `room` (the disk's, absent
    // when not told) holds them; else builds none and returns the bytes they need. Throws
    // SQLiteError, after which none is built either.
    std::optional<std::uint64_t> buildLeftOutIndexes(std::optional<std::uint64_t> room);
    // SQLite's count of the commits other connections made to the file (our own never move it).
    // Throws SQLiteError.
    std::int64_t dataVersion();
    // Lets the list in memory go when another connection (another process on the same file)
    // committed since the list was in line with the table: the next read loads the table's
    // rows again. Indexes that process's first sync left out are left to finishFirstSyncLocked()
    // as our own are. Throws SQLiteError.
    void followOtherWriters();
    // The list in memory, in line with the table: read back when another connection committed
    // since, or when it was never read. Throws SQLiteError.
    void ensureEventsLoaded();
    // Reads the unique index on the response key into the page cache, once while it stays
    // there, when a sync of the running app is about to store lines. Throws SQLiteError.
    void warmResponseIndex();

    std::mutex mutex_;
    std::unique_ptr<SQLiteDB> db_;
    std::string path_; // the database file; empty for an in-memory one or one no other connection may read
    bool firstSyncUnfinished_ = false; // see finishFirstSync()
    bool responseIndexWarm_ = false;   // the unique index was read into the page cache
    Compaction compaction_;

    // The in-memory copy of usage_event, in (ts, rowid) order, with each row's rowid.
    bool eventsLoaded_ = false;
    EventList events_;
    std::vector<std::int64_t> rowids_;
    // dataVersion() when the list was last in line with the table. Prepared once: a pass that
    // finds nothing new asks for it three times (twice to sync, once to read).
    std::int64_t dataVersion_ = 0;
    std::unique_ptr<SQLiteStmt> dataVersionQuery_; // released before the connection
};

} // namespace brimwell
