// Sync behaviour where the plain design lost or inflated data: streamed copies of one
// response, entries that cannot be read, writes that fail inside the transaction.
#include "UsageIngest/IngestStore.hpp"

#include "IngestTestLines.hpp"
#include "ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace brimwell {
namespace {

using testing::appendFile;
using testing::assistantLine;
using testing::ScratchFolder;
using testing::writeFile;

std::int64_t rows(const std::filesystem::path& db, const std::string& table) {
    SQLiteDB conn(db.string());
    auto stmt = conn.prepare("SELECT COUNT(*) FROM " + table + ";");
    stmt->step();
    return stmt->columnInt64(0);
}

class IngestFaultTest : public ::testing::Test {
protected:
    ScratchFolder dir;
    std::filesystem::path dbPath = dir / "usage.db";
    std::filesystem::path a = dir / "projects/p/a.jsonl";
    std::filesystem::path b = dir / "projects/p/b.jsonl";
};

TEST_F(IngestFaultTest, StreamedCopiesOfOneResponseAreOneEvent) {
    // Claude Code writes a line per content block: same ids, output growing to its final value.
    writeFile(a, assistantLine("2025-01-04T10:00:00.100Z", "msg_1", "req_1", 3, 1, 500, 9000) +
                     assistantLine("2025-01-04T10:00:01.200Z", "msg_1", "req_1", 3, 40, 500, 9000) +
                     assistantLine("2025-01-04T10:00:02.300Z", "msg_2", "req_2", 1, 5, 0, 9500) +
                     assistantLine("2025-01-04T10:00:03.400Z", "", "", 2, 2) +
                     assistantLine("2025-01-04T10:00:03.400Z", "", "", 2, 2));
    IngestStore store(dbPath);
    auto stats = store.sync({a});
    EXPECT_EQ(stats.eventsInserted, 5);
    auto events = store.allEvents();
    ASSERT_EQ(events->size(), 4u); // lines without both ids stay one event each
    EXPECT_EQ((*events)[0], (UsageEvent{Date::since1970(1'735'984'800.1), "s1", "claude-opus-4-6", ModelClass::opus, 3,
                                        40, 500, 9000, std::nullopt}));

    // A later copy, in a later sync and in another file, still merges into the first.
    appendFile(a, assistantLine("2025-01-04T10:00:05Z", "msg_1", "req_1", 3, 55, 500, 9000));
    writeFile(b, assistantLine("2025-01-04T11:00:00Z", "msg_2", "req_2", 1, 5, 0, 9700) +
                     assistantLine("2025-01-04T11:00:01Z", "msg_3", "req_3", 1, 1, 0, 0));
    auto held = store.allEvents();
    store.sync({a, b});
    events = store.allEvents();
    ASSERT_EQ(events->size(), 5u);
    EXPECT_EQ((*events)[0].output, 55);
    EXPECT_EQ((*events)[0].ts, Date::since1970(1'735'984'800.1));
    EXPECT_EQ((*events)[1].cacheRead, 9700);
    EXPECT_EQ(held->size(), 4u) << "a list handed out earlier must not change under its holder";
    EXPECT_EQ((*held)[0].output, 40);

    // What the store holds in memory is what a fresh store reads from the file.
    IngestStore reopened(dbPath);
    EXPECT_EQ(*reopened.allEvents(), *events);
    EXPECT_EQ(rows(dbPath, "usage_event"), 5);
}

TEST_F(IngestFaultTest, MemoryFollowsEveryKindOfSync) {
    IngestStore store(dbPath);
    ASSERT_TRUE(store.allEvents()->empty()); // from here on the store keeps its events in memory
    std::string content;
    for (int i = 0; i < 30; ++i) {
        const std::string id = std::to_string(i % 7);
        content += assistantLine("2025-01-04T10:00:0" + std::to_string(i % 10) + "Z", "m" + id, "r" + id, 1, i, 0, 0);
    }
    writeFile(a, content);
    writeFile(b, assistantLine("2025-01-04T10:00:05Z", "", "", 1, 1) + assistantLine("2025-01-04T09:00:00Z", "m3", "r3", 9, 9));
    store.sync({a, b});
    EXPECT_EQ(*store.allEvents(), *IngestStore(dbPath).allEvents());
    // Replace one file (rows deleted), then merge across files again.
    std::filesystem::remove(a);
    writeFile(dir / "spacer", "x");
    writeFile(a, assistantLine("2025-01-04T08:00:00Z", "m3", "r3", 1, 99, 0, 0));
    store.sync({a, b});
    EXPECT_EQ(*store.allEvents(), *IngestStore(dbPath).allEvents());
    EXPECT_EQ(store.eventSpan().count, static_cast<std::int64_t>(store.allEvents()->size()));
}

TEST_F(IngestFaultTest, AnEntryThatCannotBeReadHoldsBackNoOtherLog) {
    writeFile(a, assistantLine("2025-01-04T10:00:00Z", "", "", 1, 1));
    writeFile(b, assistantLine("2025-01-04T10:00:01Z", "", "", 2, 2));
    const auto folder = dir / "projects/p/folder.jsonl";
    const auto fifo = dir / "projects/p/fifo.jsonl";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    IngestStore store(dbPath);
    auto stats = store.sync({a, folder, fifo, dir / "gone.jsonl", b});
    EXPECT_EQ(stats.filesScanned, 5);
    EXPECT_EQ(stats.filesUnreadable, 3);
    EXPECT_EQ(stats.eventsInserted, 2);
    EXPECT_EQ(store.allEvents()->size(), 2u);
    EXPECT_EQ(rows(dbPath, "file_cursor"), 2);

    // A log that was read and then turns unreadable keeps its events and cursor.
    std::filesystem::remove(a);
    std::filesystem::create_directory(a);
    appendFile(b, assistantLine("2025-01-04T10:00:02Z", "", "", 3, 3));
    stats = store.sync({a, b});
    EXPECT_EQ(stats.filesUnreadable, 1);
    EXPECT_EQ(stats.eventsInserted, 1);
    EXPECT_EQ(store.allEvents()->size(), 3u);
    EXPECT_EQ(*store.allEvents(), *IngestStore(dbPath).allEvents());
}

// Makes the database fail with an ordinary error (not a constraint) when a row matches.
void breakInsertsInto(const std::filesystem::path& db, const std::string& table, const std::string& when) {
    SQLiteDB(db.string()).exec("CREATE TRIGGER broken BEFORE INSERT ON " + table + " WHEN " + when +
                               " BEGIN SELECT abs(-9223372036854775807 - 1); END;");
}

TEST_F(IngestFaultTest, AFailedEventInsertRollsTheSyncBack) {
    writeFile(a, assistantLine("2025-01-04T10:00:00Z", "", "", 1, 1) + assistantLine("2025-01-04T10:00:01Z", "", "", 666, 1) +
                     assistantLine("2025-01-04T10:00:02Z", "", "", 3, 3));
    writeFile(b, assistantLine("2025-01-04T10:00:03Z", "", "", 4, 4));
    { IngestStore store(dbPath); }
    breakInsertsInto(dbPath, "usage_event", "NEW.input = 666");
    IngestStore store(dbPath);
    ASSERT_TRUE(store.allEvents()->empty());
    EXPECT_THROW(store.sync({b, a}), SQLiteError);
    EXPECT_EQ(rows(dbPath, "usage_event"), 0);
    EXPECT_EQ(rows(dbPath, "file_cursor"), 0) << "no cursor may move past events that were not stored";
    EXPECT_TRUE(store.allEvents()->empty());

    SQLiteDB(dbPath.string()).exec("DROP TRIGGER broken;");
    EXPECT_EQ(store.sync({b, a}).eventsInserted, 4);
    EXPECT_EQ(store.allEvents()->size(), 4u);
}

TEST_F(IngestFaultTest, AFailedCursorWriteRollsTheSyncBack) {
    writeFile(a, assistantLine("2025-01-04T10:00:00Z", "", "", 1, 1));
    { IngestStore store(dbPath); }
    {
        SQLiteDB conn(dbPath.string());
        conn.exec("INSERT INTO meta(key,value) VALUES('reingest_pending','1');");
    }
    breakInsertsInto(dbPath, "file_cursor", "1");
    IngestStore store(dbPath);
    EXPECT_THROW(store.sync({a}), SQLiteError);
    EXPECT_EQ(rows(dbPath, "usage_event"), 0);
    SQLiteDB conn(dbPath.string());
    auto flag = conn.prepare("SELECT value FROM meta WHERE key='reingest_pending';");
    ASSERT_TRUE(flag->step());
    EXPECT_EQ(flag->columnText(0), std::optional<std::string_view>("1")) << "a failed reingest stays pending";
}

} // namespace
} // namespace brimwell
