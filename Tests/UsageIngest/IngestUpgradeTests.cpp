// Databases written by earlier builds, which named each event's log by path and held its
// texts in every row: moved to the current layout in place on first open, with nothing lost,
// also when the move is cut short by a kill.
#include "UsageIngest/IngestStore.hpp"
#include "UsageIngest/StoreRoom.hpp"

#include "IngestTestLines.hpp"
#include "SQLiteProbe.hpp"
#include "PathLayout.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace brimwell {
namespace {

using testing::assistantLine;
using testing::noticeLine;
using testing::ScratchFolder;
using testing::scalar;
using testing::writeFile;

// Opens `db` and checks what the store hands out and the layout it leaves: nothing of the old
// one, nothing to rebuild, no free pages.
void expectUpgraded(const std::filesystem::path& db, const std::vector<UsageEvent>& events,
                    const std::vector<Anchor>& anchors) {
    {
        IngestStore store(db);
        EXPECT_EQ(store.allEvents()->toVector(), events);
        EXPECT_EQ(store.anchors(), anchors);
    }
    EXPECT_EQ(scalar(db, "PRAGMA integrity_check;"), "ok");
    EXPECT_EQ(scalar(db, "PRAGMA freelist_count;"), "0");
    EXPECT_EQ(scalar(db, "SELECT value FROM meta WHERE key='schema_version';"), "3");
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM pragma_table_info('usage_event') WHERE name='file_path';"), "0");
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM sqlite_master WHERE name='usage_event_next';"), "0");
    EXPECT_EQ(scalar(db, "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type='index' "
                         "AND tbl_name='usage_event' ORDER BY name);"),
              "ix_event_file,ix_event_shared,ix_event_ts,ux_event_response");
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM meta WHERE key IN ('compact_pending','reingest_pending');"), "0");
}

class IngestUpgradeTest : public ::testing::Test {
protected:
    ScratchFolder dir;
    std::filesystem::path dbPath = dir / "usage.db";
    std::filesystem::path a = dir / "projects/p/a.jsonl";
    std::filesystem::path b = dir / "projects/p/b.jsonl";
    std::filesystem::path c = dir / "projects/q/c.jsonl";
};

TEST_F(IngestUpgradeTest, ADatabaseThatNamedLogsByPathIsMovedWithNothingLost) {
    // One response held by two logs (b's copy is the larger), one without ids, several
    // sessions and models, one without a session, an anchor.
    const std::string shared = assistantLine("2025-01-04T10:00:00Z", "msg_1", "req_1", 10, 100);
    writeFile(a, shared + assistantLine("2025-01-04T10:00:01Z", "msg_2", "req_2", 1, 2, 0, 0, "claude-sonnet-4-5", "s2") +
                     noticeLine("2025-01-04T10:00:02Z", "Weekly limit reached · resets 5pm (UTC)"));
    writeFile(b, assistantLine("2025-01-04T10:00:00Z", "msg_1", "req_1", 10, 150) +
                     assistantLine("2025-01-04T10:00:00Z", "msg_3", "req_3", 3, 3, 0, 0, "claude-opus-4-6", ""));
    writeFile(c, assistantLine("2025-01-04T09:00:00Z", "", "", 4, 4));
    const auto control = dir / "control.db";
    IngestStore kept(control);
    kept.sync({a, b, c});
    { IngestStore(dbPath).sync({a, b, c}); }
    testing::toPathLayout(dbPath);

    expectUpgraded(dbPath, kept.allEvents()->toVector(), kept.anchors());
    IngestStore store(dbPath);
    EXPECT_EQ(store.sync({a, b, c}).bytesRead, 0) << "every cursor is kept";
    // The response both logs hold still knows both copies: rewriting b leaves a's copy; then a
    // rewritten leaves nothing of it.
    for (const auto& [log, text] : {std::pair{b, std::string("")}, std::pair{a, std::string("")}}) {
        std::filesystem::remove(log);
        writeFile(log, text);
        store.sync({a, b, c});
        kept.sync({a, b, c});
        EXPECT_EQ(*store.allEvents(), *kept.allEvents());
    }
}

// Runs `job` in a child process and kills it with SIGKILL after `delay` (or lets it end
// when it ends sooner); how long the child ran.
std::chrono::microseconds runKilledAfter(std::chrono::microseconds delay, const std::function<void()>& job) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        job();
        _exit(0);
    }
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start >= delay) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

TEST_F(IngestUpgradeTest, AnUpgradeKilledAtAnyMomentIsFinishedByTheNextOpen) {
    // Enough rows that the move takes a while, with shared responses among them.
    std::string first, second;
    for (int i = 0; i < 30'000; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "2025-01-%02dT%02d:%02d:%02dZ", 1 + i / 3600 % 28, i / 60 % 24, i / 7 % 60, i % 60);
        const std::string id = std::to_string(i);
        first += assistantLine(time, "msg_" + id, "req_" + id, i, 1, 0, 0, i % 3 ? "claude-opus-4-6" : "claude-haiku-4-5",
                               "session-" + std::to_string(i % 40));
        if (i % 10 == 0) second += assistantLine(time, "msg_" + id, "req_" + id, i, 2);
    }
    writeFile(a, first);
    writeFile(b, second);
    std::vector<UsageEvent> events;
    std::vector<Anchor> anchors;
    const auto old = dir / "old.db";
    {
        IngestStore store(old);
        store.sync({a, b});
        events = store.allEvents()->toVector();
        anchors = store.anchors();
    }
    testing::toPathLayout(old);

    auto freshCopy = [&] {
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(dbPath.string() + suffix);
        std::filesystem::copy_file(old, dbPath);
    };
    auto upgrade = [&] { IngestStore store(dbPath); };
    freshCopy();
    const auto whole = runKilledAfter(std::chrono::seconds(60), upgrade);
    expectUpgraded(dbPath, events, anchors);

    // Killed at moments spread over the whole upgrade (the move, the compaction, the end).
    for (int step = 0; step <= 12; ++step) {
        SCOPED_TRACE("killed after " + std::to_string(step) + "/12 of the upgrade");
        freshCopy();
        runKilledAfter(whole * step / 12, upgrade);
        expectUpgraded(dbPath, events, anchors);
        if (HasFailure()) break;
    }
}


TEST_F(IngestUpgradeTest, AnUpgradeOnAFullDiskOpensOnceTheMoveIsIn) {
    // The disk fills at some point of the upgrade (the move, or the compaction after it): a
    // move that fails leaves the old file as it was, a compaction that fails keeps the moved
    // database usable, and the next open with room finishes either.
    std::string first;
    for (int i = 0; i < 5'000; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "2025-01-%02dT%02d:%02d:%02dZ", 1 + i / 3600 % 28, i / 60 % 24, i / 7 % 60, i % 60);
        first += assistantLine(time, "msg_" + std::to_string(i), "req_" + std::to_string(i), i, 1);
    }
    writeFile(a, first);
    writeFile(b, assistantLine("2025-01-01T00:00:00Z", "msg_0", "req_0", 0, 5));
    const auto old = dir / "old.db";
    std::vector<UsageEvent> events;
    {
        IngestStore store(old);
        store.sync({a, b});
        events = store.allEvents()->toVector();
    }
    testing::toPathLayout(old);
    const auto size = static_cast<rlim_t>(std::filesystem::file_size(old));

    bool moveFailed = false, compactionFailed = false;
    for (int step = 1; step <= 24; ++step) {
        SCOPED_TRACE("files capped at " + std::to_string(step) + "/8 of the database");
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(dbPath.string() + suffix);
        std::filesystem::copy_file(old, dbPath);
        const pid_t child = fork();
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit cap{size * step / 8, size * step / 8};
            ::setrlimit(RLIMIT_FSIZE, &cap);
            try {
                IngestStore store(dbPath);
                _exit(store.allEvents()->toVector() == events ? 0 : 2);
            } catch (const SQLiteError&) {
                _exit(1);
            } catch (const NoRoomError&) {
                _exit(1); // a write the disk refused: taken for want of room
            }
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 2) << "the store opened with other events";
        const bool moved = scalar(dbPath, "SELECT count(*) FROM pragma_table_info('usage_event') WHERE name='file_path';") == "0";
        EXPECT_EQ(WEXITSTATUS(status) == 0, moved);
        moveFailed |= !moved;
        if (moved && scalar(dbPath, "SELECT value FROM meta WHERE key='compact_pending';") == "1") compactionFailed = true;
        expectUpgraded(dbPath, events, {});
        if (HasFailure()) break;
    }
    EXPECT_TRUE(moveFailed) << "no cap fell within the move";
    EXPECT_TRUE(compactionFailed) << "no cap fell within the compaction";
}

} // namespace
} // namespace brimwell
