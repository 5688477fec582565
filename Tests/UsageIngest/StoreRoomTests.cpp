// The store's steps that write on a disk with little room: the upgrade of an earlier layout
// and the compaction after it, which write the whole database again (the room told by a
// stand-in), and a sync's storing of new lines (on a small disk of the tests' own).
#include "UsageIngest/StoreRoom.hpp"

#include "IngestTestLines.hpp"
#include "PathLayout.hpp"
#include "SQLiteProbe.hpp"
#include "Platform/DiskSpace.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/SmallDisk.hpp"
#include "UsageIngest/IngestStore.hpp"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <vector>

namespace brimwell {
namespace {

using testing::assistantLine;
using testing::ScratchFolder;
using testing::scalar;
using testing::writeFile;

constexpr std::uint64_t MB = 1'000'000;

std::uint64_t fileSize(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : size;
}

// The bytes of the database's pages in use, as a probe of its own reads them.
std::uint64_t bytesInUse(const std::filesystem::path& db) {
    return std::stoull(*scalar(db, "SELECT (page_count - freelist_count) * page_size FROM pragma_page_count, "
                                   "pragma_freelist_count, pragma_page_size;"));
}

class StoreRoomTest : public ::testing::Test {
protected:
    ScratchFolder dir;
    std::filesystem::path dbPath = dir / "usage.db";
    std::filesystem::path a = dir / "projects/p/a.jsonl";
    std::atomic<std::uint64_t> room{10'000 * MB};

    void SetUp() override {
        platform::setDiskSpaceSource([this](const std::filesystem::path&) {
            return std::optional<platform::DiskSpace>(platform::DiskSpace{room.load(), "/test-disk"});
        });
        std::string lines;
        for (int i = 0; i < 2'000; ++i) {
            char time[32];
            std::snprintf(time, sizeof time, "2025-01-%02dT%02d:%02d:00Z", 1 + i / 1440, i / 60 % 24, i % 60);
            lines += assistantLine(time, "msg_" + std::to_string(i), "req_" + std::to_string(i), i, 1);
        }
        writeFile(a, lines);
    }
    void TearDown() override { platform::setDiskSpaceSource({}); }

    // Whether the first sync's indexes were built, or wait for the next open (its process was
    // killed first, say).
    enum class Indexes { built, waiting };

    // A store of the log's 2,000 events, made on an ordinary disk.
    std::filesystem::path stored(Indexes indexes) {
        const auto base = dir / (indexes == Indexes::built ? "base.db" : "base-waiting.db");
        IngestStore store(base);
        store.sync({a});
        if (indexes == Indexes::built) store.finishFirstSync();
        return base;
    }

    // A store of the log's 2,000 events, made on an ordinary disk, and 3,000 new lines in the log.
    std::filesystem::path storedWithNewLines() {
        const auto base = stored(Indexes::built);
        appendNewLines();
        return base;
    }

    void appendNewLines() {
        std::string more;
        for (int i = 0; i < 3'000; ++i) {
            char time[32];
            std::snprintf(time, sizeof time, "2025-02-%02dT%02d:%02d:00Z", 1 + i / 1440, i / 60 % 24, i % 60);
            more += assistantLine(time, "msg_new_" + std::to_string(i), "req_new_" + std::to_string(i), i, 1);
        }
        testing::appendFile(a, more);
    }
};

TEST_F(StoreRoomTest, TheTextSaysWhatNeedsHowMuchRoomWhere) {
    struct Case {
        StoreRoom::Step step;
        std::uint64_t need, available;
        const char* text;
    };
    const Case cases[] = {
        {StoreRoom::Step::upgrade, 120 * MB, 35 * MB, "Upgrading usage.db needs 120 MB free on /home (35 MB free now)"},
        // The need is rounded up and the room down, so that the one never seems to cover the other.
        {StoreRoom::Step::upgrade, 120 * MB + 1, 36 * MB - 1, "Upgrading usage.db needs 121 MB free on /home (35 MB free now)"},
        {StoreRoom::Step::upgrade, 1, 0, "Upgrading usage.db needs 1 MB free on /home (0 MB free now)"},
        {StoreRoom::Step::compaction, 80 * MB, 2 * MB,
         "Shrinking usage.db after its upgrade needs 80 MB free on /home (2 MB free now)"},
        // Storing what a sync read cannot tell its need beforehand, so names none.
        {StoreRoom::Step::storing, 3 * MB, 2 * MB - 1,
         "No room on /home to store new use (1 MB free)"},
    };
    for (const auto& c : cases) EXPECT_EQ(StoreRoom::text(c.step, "usage.db", c.need, c.available, "/home"), c.text);
}

TEST_F(StoreRoomTest, AFailedStepCutsTheWalBackAndOneFailedForWantOfRoomWaitsForMoreRoom) {
    struct Case {
        const char* name;
        int code; // what the step fails with
        bool forWantOfRoom;
    };
    const Case cases[] = {
        {"full", 13, true},        // SQLITE_FULL
        {"write", 10, true},       // SQLITE_IOERR, as a quota or a file size limit gives it
        {"constraint", 19, false}, // a failure of another kind
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / (std::string(c.name) + ".db");
        SQLiteDB db(file.string());
        db.exec("CREATE TABLE t(x BLOB);");
        room = 100 * MB;
        int runs = 0;
        bool fail = true;
        // Writes 8 MB (more than the page cache holds, so most of it reaches the WAL) and then
        // fails, as a step does when the disk refuses a write.
        auto step = [&] {
            ++runs;
            db.exec("BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                    "INSERT INTO t SELECT randomblob(4000) FROM n;");
            if (!fail) return db.exec("COMMIT;");
            ASSERT_GT(fileSize(file.string() + "-wal"), 1 * MB);
            db.exec("ROLLBACK;");
            throw SQLiteError("database or disk is full", c.code);
        };
        const std::string waiting = std::string("Upgrading ") + c.name + ".db needs 150 MB free on /test-disk (100 MB free now)";
        try {
            StoreRoom::run(db, StoreRoom::Step::upgrade, 50 * MB, step);
            ADD_FAILURE() << "the step did not fail";
        } catch (const NoRoomError& error) {
            EXPECT_TRUE(c.forWantOfRoom);
            // It needed more than the 100 MB it had; at least its own 50 MB more, then.
            EXPECT_EQ(error.what(), waiting);
        } catch (const SQLiteError& error) {
            EXPECT_FALSE(c.forWantOfRoom);
            EXPECT_EQ(error.code(), c.code);
        }
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(fileSize(file.string() + "-wal"), 0u) << "the WAL is cut back";

        // With the same room: a step that failed for want of it is not run again.
        if (c.forWantOfRoom) {
            try {
                StoreRoom::run(db, StoreRoom::Step::upgrade, 50 * MB, step);
                ADD_FAILURE() << "the step ran again";
            } catch (const NoRoomError& error) {
                EXPECT_EQ(error.what(), waiting);
            }
            EXPECT_EQ(runs, 1);
            room = 150 * MB - 1;
            EXPECT_THROW(StoreRoom::run(db, StoreRoom::Step::upgrade, 50 * MB, step), NoRoomError);
            EXPECT_EQ(runs, 1);
        }
        // Once there is more room it runs; done, it asks only for its own need again.
        room = 150 * MB;
        fail = false;
        StoreRoom::run(db, StoreRoom::Step::upgrade, 50 * MB, step);
        EXPECT_EQ(runs, 2);
        room = 50 * MB;
        StoreRoom::run(db, StoreRoom::Step::upgrade, 50 * MB, step);
        EXPECT_EQ(runs, 3);
    }
}

TEST_F(StoreRoomTest, AnUpgradeWithoutRoomLeavesTheFileAsItWasAndSaysSo) {
    std::vector<UsageEvent> events;
    {
        IngestStore store(dbPath);
        store.sync({a});
        events = store.allEvents()->toVector();
    }
    testing::toPathLayout(dbPath);
    const auto need = bytesInUse(dbPath);
    const auto before = testing::readFile(dbPath);

    room = need - 1;
    try {
        IngestStore store(dbPath);
        ADD_FAILURE() << "the store opened";
    } catch (const NoRoomError& error) {
        EXPECT_EQ(error.what(), "Upgrading usage.db needs " + std::to_string((need + MB - 1) / MB) +
                                    " MB free on /test-disk (" + std::to_string((need - 1) / MB) + " MB free now)");
    }
    EXPECT_EQ(testing::readFile(dbPath), before);
    EXPECT_EQ(fileSize(dbPath.string() + "-wal"), 0u);

    room = need;
    IngestStore store(dbPath);
    EXPECT_EQ(store.allEvents()->toVector(), events);
    EXPECT_EQ(scalar(dbPath, "SELECT count(*) FROM pragma_table_info('usage_event') WHERE name='file_path';"), "0");
    EXPECT_EQ(fileSize(dbPath.string() + "-wal"), 0u) << "the moved rows are in the file";
}

TEST_F(StoreRoomTest, ACompactionWaitsForRoomWithTheDatabaseInUse) {
    std::vector<UsageEvent> events;
    {
        IngestStore store(dbPath);
        store.sync({a});
        events = store.allEvents()->toVector();
    }
    // As an upgrade leaves a file whose compaction could not run: pages freed, and the flag.
    SQLiteDB(dbPath.string())
        .exec("CREATE TABLE old AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
              "SELECT randomblob(4000) FROM n; DROP TABLE old;"
              "INSERT INTO meta(key,value) VALUES('compact_pending','1');");
    ASSERT_NE(scalar(dbPath, "PRAGMA freelist_count;"), "0");
    const auto need = 2 * bytesInUse(dbPath);
    const std::string waiting = "Shrinking usage.db after its upgrade needs " + std::to_string((need + MB - 1) / MB) +
                                " MB free on /test-disk (" + std::to_string((need - 1) / MB) + " MB free now)";

    room = need - 1;
    IngestStore store(dbPath);
    EXPECT_EQ(store.roomNotice(), waiting);
    EXPECT_NE(scalar(dbPath, "PRAGMA freelist_count;"), "0") << "not compacted";
    EXPECT_EQ(store.allEvents()->toVector(), events);
    testing::appendFile(a, assistantLine("2025-02-01T00:00:00Z", "msg_new", "req_new", 1, 1));
    EXPECT_EQ(store.sync({a}).eventsInserted, 1);
    events = store.allEvents()->toVector();
    EXPECT_EQ(store.roomNotice(), waiting);
    EXPECT_EQ(scalar(dbPath, "SELECT value FROM meta WHERE key='compact_pending';"), "1");

    // The next sync with room compacts, and the store goes on with the same events.
    room = 10'000 * MB;
    EXPECT_EQ(store.sync({a}).eventsInserted, 0);
    EXPECT_EQ(store.roomNotice(), std::nullopt);
    EXPECT_EQ(store.allEvents()->toVector(), events);
    EXPECT_EQ(scalar(dbPath, "PRAGMA freelist_count;"), "0");
    EXPECT_EQ(scalar(dbPath, "SELECT count(*) FROM meta WHERE key='compact_pending';"), "0");
    testing::appendFile(a, assistantLine("2025-02-01T00:01:00Z", "msg_newer", "req_newer", 1, 1));
    EXPECT_EQ(store.sync({a}).eventsInserted, 1);
    EXPECT_EQ(store.allEvents()->size(), events.size() + 1);
}

TEST_F(StoreRoomTest, ACompactionThatLaterFailsForAnotherReasonNoLongerSaysItWaitsForRoom) {
    {
        IngestStore store(dbPath);
        store.sync({a});
    }
    // Freed pages and the flag, as an upgrade leaves them, and a trigger that refuses the
    // flag's removal: the compaction then fails, with room, for a reason that is not room.
    SQLiteDB(dbPath.string())
        .exec("CREATE TABLE old AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
              "SELECT randomblob(4000) FROM n; DROP TABLE old;"
              "INSERT INTO meta(key,value) VALUES('compact_pending','1');"
              "CREATE TRIGGER keep_flag BEFORE DELETE ON meta BEGIN SELECT RAISE(ABORT, 'kept'); END;");
    const auto need = 2 * bytesInUse(dbPath);

    room = need - 1;
    IngestStore store(dbPath);
    ASSERT_NE(store.roomNotice(), std::nullopt);

    room = 10'000 * MB;
    testing::appendFile(a, assistantLine("2025-02-01T00:00:00Z", "msg_new", "req_new", 1, 1));
    EXPECT_EQ(store.sync({a}).eventsInserted, 1);
    EXPECT_EQ(store.roomNotice(), std::nullopt) << "room is no longer what it waits for";
    EXPECT_EQ(scalar(dbPath, "SELECT value FROM meta WHERE key='compact_pending';"), "1") << "left for the next open";
    EXPECT_EQ(store.sync({a}).eventsInserted, 0);
    EXPECT_EQ(store.roomNotice(), std::nullopt);
}

TEST_F(StoreRoomTest, NewLinesWithoutRoomLeaveTheStoredHistoryAndTheRoomAndAreStoredOnceThereIsRoom) {
    const auto base = storedWithNewLines();
    struct Case {
        const char* name;
        std::uint64_t room; // when the store opens
    };
    // With none at all, not even the WAL's shared index fits: the store opens without it.
    const Case cases[] = {{"little room", 300'000}, {"no room", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto db = dir / (std::string(c.name) + ".db");
        std::filesystem::copy_file(base, db);
        testing::SmallDisk disk(c.room);
        IngestStore store(db);
        const auto stored = store.allEvents()->toVector();
        ASSERT_EQ(stored.size(), 2'000u);
        const std::uint64_t roomBefore = disk.room();
        const std::string notStored = "No room on /small-disk to store new use (" + std::to_string(roomBefore / MB) + " MB free)";
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE("pass " + std::to_string(pass));
            disk.setRoom(roomBefore);
            try {
                store.sync({a});
                ADD_FAILURE() << "the sync stored its lines";
            } catch (const NoRoomError& error) {
                EXPECT_EQ(error.what(), notStored);
            }
            EXPECT_EQ(disk.room(), roomBefore) << "the room is given back";
            EXPECT_EQ(fileSize(db.string() + "-wal"), 0u);
            EXPECT_EQ(store.allEvents()->toVector(), stored);
            // Tried again only with more room than the failed try had.
            if (pass == 1) {
                EXPECT_EQ(disk.lowest(), roomBefore) << "not tried again";
            }
        }

        // Room made: the next sync stores every line that waited, and the next one nothing.
        disk.setRoom(roomBefore + 1);
        EXPECT_THROW(store.sync({a}), NoRoomError) << "tried again, still without room";
        disk.setRoom(20 * MB);
        EXPECT_EQ(store.sync({a}).eventsInserted, 3'000);
        EXPECT_EQ(store.allEvents()->size(), 5'000u);
        EXPECT_EQ(store.sync({a}).eventsInserted, 0);
        // Full again, with nothing new to store: nothing to say.
        disk.setRoom(0);
        EXPECT_EQ(store.sync({a}).eventsInserted, 0);
        EXPECT_EQ(store.allEvents()->size(), 5'000u);
    }
}

TEST_F(StoreRoomTest, AFirstSyncWithoutRoomHandsItsEventsOverAtEveryTry) {
    // What a first sync hands over is shown before it is stored: a try held back for want of
    // room would take it away again, so each sync tries, and gives the room back.
    { IngestStore created(dbPath); }
    testing::SmallDisk disk(150'000);
    IngestStore store(dbPath);
    const std::uint64_t roomBefore = disk.room();
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        std::size_t handedOver = 0;
        EXPECT_THROW(store.sync({a}, {}, [&](const EventList& events, const std::vector<Anchor>&) {
            handedOver = events->size();
        }),
                     NoRoomError);
        EXPECT_EQ(handedOver, 2'000u);
        EXPECT_EQ(disk.room(), roomBefore) << "the room is given back";
        EXPECT_EQ(store.allEvents()->size(), 0u);
    }
    disk.setRoom(20 * MB);
    EXPECT_EQ(store.sync({a}).eventsInserted, 2'000);
    EXPECT_EQ(store.allEvents()->size(), 2'000u);
}

TEST_F(StoreRoomTest, IndexesOfAFirstSyncWithoutRoomLeaveWhatItStoredShownAndHoldBackNewLines) {
    // The disk fills between a first sync's rows and the indexes built after them.
    { IngestStore created(dbPath); }
    testing::SmallDisk disk(20 * MB);
    const std::string notStored = "No room on /small-disk to store new use (0 MB free)";
    {
        IngestStore store(dbPath);
        ASSERT_EQ(store.sync({a}).eventsInserted, 2'000);
        disk.setRoom(1'000);
        EXPECT_THROW(store.finishFirstSync(), NoRoomError);
        disk.setRoom(1'000); // what the WAL's cut-back freed is taken again
        testing::appendFile(a, assistantLine("2025-02-01T00:00:00Z", "msg_new", "req_new", 1, 1));
        const std::uint64_t roomBefore = disk.room();
        try {
            store.sync({a});
            ADD_FAILURE() << "the sync stored its line";
        } catch (const NoRoomError& error) {
            EXPECT_EQ(error.what(), notStored);
        }
        EXPECT_GE(disk.room(), roomBefore) << "nothing of the store's takes the room";
        EXPECT_EQ(store.allEvents()->size(), 2'000u);
    }
    // Opened again on the same disk (the app started anew), what is stored is still shown.
    IngestStore store(dbPath);
    EXPECT_EQ(store.allEvents()->size(), 2'000u);
    EXPECT_THROW(store.sync({a}), NoRoomError);
    disk.setRoom(20 * MB);
    EXPECT_EQ(store.sync({a}).eventsInserted, 1);
    EXPECT_EQ(store.allEvents()->size(), 2'001u);
    EXPECT_EQ(scalar(dbPath, "SELECT count(*) FROM sqlite_master WHERE name IN "
                             "('ix_event_ts','ix_event_file','ux_event_response');"),
              "3");
}

// Mounts a tmpfs of `bytes` at `folder` in a mount namespace of this process's own (a user
// namespace too, where the user may not mount). False where the system allows neither. Only
// for a child process: the parent's mounts stay as they are.
bool mountSmallDisk(const std::filesystem::path& folder, std::uint64_t bytes) {
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        testing::writeFile("/proc/self/setgroups", "deny");
        testing::writeFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1");
        testing::writeFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    std::filesystem::create_directories(folder);
    return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) == 0;
}

std::uint64_t freeBytes(const std::filesystem::path& folder) {
    struct statvfs vfs {};
    return ::statvfs(folder.c_str(), &vfs) == 0 ? static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize : 0;
}

// Leaves about `leave` bytes free on the disk of `folder` (none when 0): a file takes the rest.
void fill(const std::filesystem::path& folder, std::uint64_t leave) {
    const auto free = freeBytes(folder);
    std::ofstream filler(folder / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (std::uint64_t written = 0; leave == 0 || written + leave < free; written += block.size())
        if (!filler.write(block.data(), static_cast<std::streamsize>(block.size()))) break;
}

TEST_F(StoreRoomTest, NewLinesOnARealFullDiskLeaveItsRoomAsItWas) {
    const auto built = stored(Indexes::built);
    // Without room for them, the indexes wait as the new lines do and take nothing.
    const auto waiting = stored(Indexes::waiting);
    appendNewLines();
    ASSERT_EQ(scalar(waiting, "SELECT count(*) FROM sqlite_master WHERE name='ux_event_response';"), "0");
    struct Case {
        const char* name;
        std::filesystem::path base;
        std::uint64_t leave;
    };
    std::vector<Case> cases = {{"built", built, 200'000}, {"built", built, 0}};
    // Where the room runs out while the indexes are built depends on the pages each takes: from
    // none at all to more than all three need.
    for (std::uint64_t leave = 0; leave <= 256 * 1024; leave += 16 * 1024) cases.push_back({"waiting", waiting, leave});
    for (const auto& [name, base, leave] : cases) {
        SCOPED_TRACE(std::string(name) + ", " + std::to_string(leave) + " bytes left");
        const auto disk = dir / ("disk-" + std::string(name) + "-" + std::to_string(leave));
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t child = fork();
        if (child == 0) {
            ::close(report[0]);
            std::string failures;
            auto check = [&](bool ok, const std::string& what) {
                if (!ok) failures += what + "\n";
            };
            if (!mountSmallDisk(disk, 8 * MB)) _exit(77);
            platform::setDiskSpaceSource({});
            try {
                const auto db = disk / "usage.db";
                std::filesystem::copy_file(base, db);
                fill(disk, leave);
                const std::uint64_t beforeOpen = freeBytes(disk);
                const std::uint64_t sizeBeforeOpen = fileSize(db);
                std::optional<IngestStore> opened(std::in_place, db);
                IngestStore& store = *opened;
                // Indexes that waited take their room in the file once built; without it, the open
                // takes no more than the WAL's shared index (32 KiB), where that has the room.
                if (fileSize(db) == sizeBeforeOpen) {
                    check(beforeOpen - freeBytes(disk) <= 32'768, "free bytes " + std::to_string(beforeOpen) +
                                                                      " before the open, " +
                                                                      std::to_string(freeBytes(disk)) + " after");
                    check(fileSize(db.string() + "-wal") == 0,
                          "the open leaves the WAL " + std::to_string(fileSize(db.string() + "-wal")));
                }
                const std::uint64_t before = freeBytes(disk);
                try {
                    store.sync({a});
                    check(false, "the sync stored its lines");
                } catch (const NoRoomError& error) {
                    const std::string said = error.what();
                    check(said.starts_with("No room on " + disk.string() + " to store new use ("),
                          said);
                }
                check(freeBytes(disk) == before, "free bytes " + std::to_string(before) + " before the sync, " +
                                                     std::to_string(freeBytes(disk)) + " after");
                check(fileSize(db.string() + "-wal") == 0, "the WAL keeps " + std::to_string(fileSize(db.string() + "-wal")));
                check(store.allEvents()->size() == 2'000, "the stored history is not read");
                std::filesystem::remove(disk / "filler");
                check(store.sync({a}).eventsInserted == 3'000, "the lines are not stored once there is room");
                check(store.allEvents()->size() == 5'000, "the history is not whole");
                opened.reset(); // a store without room for the WAL's shared index keeps others out
                check(scalar(db, "SELECT count(*) FROM sqlite_master WHERE name IN "
                                 "('ix_event_ts','ix_event_file','ux_event_response');") == "3",
                      "the indexes are not built");
            } catch (const std::exception& error) {
                check(false, error.what());
            }
            (void)!::write(report[1], failures.data(), failures.size());
            _exit(0);
        }
        ::close(report[1]);
        std::string failures;
        char buffer[512];
        for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) failures.append(buffer, static_cast<std::size_t>(n));
        ::close(report[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no small disk of the test's own can be mounted here";
        EXPECT_EQ(failures, "");
    }
}

} // namespace
} // namespace brimwell
