// Sync behaviour where the plain design lost or inflated data: streamed copies of one
// response, entries that cannot be read, writes that fail inside the transaction.
#include "UsageIngest/IngestStore.hpp"
#include "UsageIngest/EventLoad.hpp"

#include "IngestTestLines.hpp"
#include "PathLayout.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <cstring>
#include <map>
#include <cstdio>
#include <ctime>
#include <optional>
#include <thread>
#include <vector>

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
    EXPECT_EQ((*events)[0], (UsageEvent{Date::since1970(1'735'984'800.1), "s1", "claude-opus-4-6", ModelClass::opus,
                                        std::nullopt, 3, 40, 500, 9000}));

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
    EXPECT_EQ(held->size(), 4u) << "a list handed out earlier must not change under its reader";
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

// The time of minute `m` after 2025-01-01 00:00 UTC, as Claude Code writes it.
std::string minuteStamp(int m) {
    char text[32];
    std::snprintf(text, sizeof text, "2025-01-%02dT%02d:%02d:00Z", 1 + m / 1440, m / 60 % 24, m % 60);
    return text;
}

// A sync keeps the lists handed out before it whole, and the list it makes shares with them
// every chunk it did not change: new lines late in time, a copy that raises an old row, a
// line from long ago in another log.
TEST_F(IngestFaultTest, ASyncCopiesOnlyTheChunksItChanges) {
    constexpr int stored = 3 * static_cast<int>(EventSeries::chunkSize) + 100;
    std::string content;
    for (int m = 0; m < stored; ++m)
        content += assistantLine(minuteStamp(m), "m" + std::to_string(m), "r" + std::to_string(m), 1, 10);
    writeFile(a, content);
    IngestStore store(dbPath);
    store.sync({a});
    const auto held = store.allEvents();
    const auto heldEvents = held->toVector();
    ASSERT_EQ(held->size(), static_cast<std::size_t>(stored));

    // Late lines and a later copy of a response in the second chunk.
    const int raised = static_cast<int>(EventSeries::chunkSize) + 5;
    std::string grown;
    for (int m = stored; m < stored + 100; ++m)
        grown += assistantLine(minuteStamp(m), "m" + std::to_string(m), "r" + std::to_string(m), 2, 20);
    grown += assistantLine(minuteStamp(stored + 100), "m" + std::to_string(raised), "r" + std::to_string(raised), 1, 99);
    appendFile(a, grown);
    store.sync({a});
    const auto next = store.allEvents();
    ASSERT_EQ(next->size(), static_cast<std::size_t>(stored + 100));
    EXPECT_EQ((*next)[static_cast<std::size_t>(raised)].output, 99);
    EXPECT_EQ(next->chunks()[0], held->chunks()[0]);
    EXPECT_NE(next->chunks()[1], held->chunks()[1]);
    EXPECT_EQ(next->chunks()[2], held->chunks()[2]);
    EXPECT_EQ(held->toVector(), heldEvents) << "a list handed out earlier must not change under its reader";
    EXPECT_EQ(*next, *IngestStore(dbPath).allEvents());

    // A line from long ago goes to its place; everything after it moves up one.
    writeFile(b, assistantLine(minuteStamp(30), "old", "old", 7, 7) + assistantLine(minuteStamp(stored + 200), "", "", 8, 8));
    store.sync({a, b});
    const auto last = store.allEvents();
    EXPECT_EQ((*last)[31].input, 7);
    EXPECT_EQ(last->back().input, 8);
    EXPECT_EQ(*last, *IngestStore(dbPath).allEvents());
    EXPECT_EQ(next->size(), static_cast<std::size_t>(stored + 100));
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

TEST_F(IngestFaultTest, LogsReadOnWorkersFailAsTheyDoAlone) {
    // Enough logs and bytes for a sync to read on worker threads, with unreadable entries
    // among them and a row the database refuses near the end.
    std::vector<std::filesystem::path> logs;
    const std::string filler = testing::userLine("2025-01-04T09:00:00Z", std::string(60'000, 'x'));
    for (int i = 0; i < 40; ++i) {
        const auto log = dir / ("projects/p/log" + std::to_string(i) + ".jsonl");
        writeFile(log, filler + assistantLine("2025-01-04T10:00:00Z", "", "", i == 30 ? 666 : i + 1, 1));
        logs.push_back(log);
    }
    const auto fifo = dir / "projects/p/fifo.jsonl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    logs.insert(logs.begin() + 5, fifo);
    logs.insert(logs.begin() + 20, dir / "projects/p");
    { IngestStore store(dbPath); }
    breakInsertsInto(dbPath, "usage_event", "NEW.input = 666");
    IngestStore store(dbPath);
    ASSERT_TRUE(store.allEvents()->empty());
    EXPECT_THROW(store.sync(logs), SQLiteError);
    EXPECT_EQ(rows(dbPath, "usage_event"), 0);
    EXPECT_EQ(rows(dbPath, "file_cursor"), 0);

    SQLiteDB(dbPath.string()).exec("DROP TRIGGER broken;");
    const auto stats = store.sync(logs);
    EXPECT_EQ(stats.filesUnreadable, 2);
    EXPECT_EQ(stats.eventsInserted, 40);
    ASSERT_EQ(store.allEvents()->size(), 40u);
    EXPECT_EQ(store.allEvents()->front().input, 1) << "rows go in in list order";
    EXPECT_EQ(store.allEvents()->back().input, 40);
}

TEST_F(IngestFaultTest, ALogListedTwiceIsStoredOnce) {
    // Every listed log is planned before any is read: the second mention must not read it again.
    writeFile(a, assistantLine("2025-01-04T10:00:00Z", "", "", 1, 1) + assistantLine("2025-01-04T10:00:01Z", "", "", 2, 2));
    IngestStore store(dbPath);
    const auto stats = store.sync({a, b, a});
    EXPECT_EQ(stats.filesScanned, 3);
    EXPECT_EQ(stats.eventsInserted, 2);
    EXPECT_EQ(store.allEvents()->size(), 2u);
}

// Sets a file's modification time, so that a rewrite within one clock tick still shows.
void setModified(const std::filesystem::path& file, std::time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

std::vector<std::int64_t> inputs(const EventList& events) {
    std::vector<std::int64_t> out;
    for (const auto& e : *events) out.push_back(e.input);
    return out;
}

TEST_F(IngestFaultTest, ALogRewrittenUnderItsOwnFileNumberIsReadAgain) {
    // Rewriting in place keeps the file number, as a new file does when it is handed the one
    // just freed: only the bytes can tell the logs apart.
    const std::string first = assistantLine("2025-01-04T10:00:00Z", "", "", 111, 1);
    struct Case {
        const char* name;
        std::string replacement;
        std::vector<std::int64_t> inputs;
    };
    const Case cases[] = {
        {"same size", assistantLine("2025-01-04T11:00:00Z", "", "", 222, 1), {222}},
        {"longer", assistantLine("2025-01-04T11:00:00Z", "", "", 333, 1) + assistantLine("2025-01-04T11:00:01Z", "", "", 444, 1),
         {333, 444}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        const auto log = folder / "a.jsonl";
        writeFile(log, first);
        setModified(log, 1'700'000'000);
        IngestStore store(folder / "usage.db");
        ASSERT_TRUE(store.allEvents()->empty());
        store.sync({log});
        writeFile(log, c.replacement);
        setModified(log, 1'700'000'100);
        store.sync({log});
        EXPECT_EQ(inputs(store.allEvents()), c.inputs);
        EXPECT_EQ(inputs(IngestStore(folder / "usage.db").allEvents()), c.inputs);
        // Read once: the next pass finds it unchanged.
        EXPECT_EQ(store.sync({log}).bytesRead, 0);
    }
}

TEST_F(IngestFaultTest, ATouchedLogIsNotReadAgain) {
    writeFile(a, assistantLine("2025-01-04T10:00:00Z", "", "", 1, 1));
    IngestStore store(dbPath);
    store.sync({a});
    setModified(a, 1'700'000'000);
    EXPECT_EQ(store.sync({a}), (SyncStats{1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(store.allEvents()->size(), 1u);
}

TEST_F(IngestFaultTest, CursorsWithoutAFingerprintKeepTheirEvents) {
    // As a database written before logs had fingerprints: the migration adds an empty column.
    writeFile(a, assistantLine("2025-01-04T10:00:00Z", "m1", "r1", 1, 1) + assistantLine("2025-01-04T10:00:01Z", "", "", 2, 2));
    { IngestStore(dbPath).sync({a}); }
    SQLiteDB(dbPath.string()).exec("UPDATE file_cursor SET fingerprint=NULL;");
    IngestStore store(dbPath);
    EXPECT_EQ(store.sync({a}).bytesRead, 0) << "an unchanged log is not read again";
    appendFile(a, assistantLine("2025-01-04T10:00:02Z", "m1", "r1", 1, 5) + assistantLine("2025-01-04T10:00:03Z", "", "", 3, 3));
    store.sync({a});
    EXPECT_EQ(inputs(store.allEvents()), (std::vector<std::int64_t>{1, 2, 3}));
    EXPECT_EQ(store.allEvents()->front().output, 5);
    EXPECT_EQ(*store.allEvents(), *IngestStore(dbPath).allEvents());
}

TEST_F(IngestFaultTest, AResponseKeepsTheCountsOfTheLogsThatStillHoldIt) {
    // A resumed or forked session starts a new log with earlier turns copied into it.
    const std::string msg1 = assistantLine("2025-01-04T10:00:00Z", "msg_1", "req_1", 10, 100);
    const std::string msg2 = assistantLine("2025-01-04T10:00:01Z", "msg_2", "req_2", 1, 1);
    const std::string msg1Later = assistantLine("2025-01-04T10:00:02Z", "msg_1", "req_1", 10, 150);
    struct Case {
        const char* name;
        std::string b;               // what the second log holds at first (the first holds msg1 and msg2)
        bool rewriteFirst;           // which log is rewritten: the one holding the rows, or the other
        std::optional<std::string> rewrite; // its new content; absent: replaced by another file
        std::int64_t input, output;
        std::size_t events;
    };
    const Case cases[] = {
        {"the row's log keeps msg_2 only", msg1 + msg2, true, msg2, 11, 101, 2},
        {"the row's log emptied", msg1 + msg2, true, "", 11, 101, 2},
        {"the row's log replaced", msg1 + msg2, true, std::nullopt, 11, 101, 2},
        {"other log emptied", msg1 + msg2, false, "", 11, 101, 2},
        {"other log's larger copy gone", msg1Later, false, "", 11, 101, 2},
        {"the row's log emptied, larger copy stays", msg1Later, true, "", 10, 150, 1},
    };
    for (const Case& c : cases) {
        for (const bool together : {true, false}) {
            // Both logs in the first sync, or the second one only in a later sync.
            SCOPED_TRACE(std::string(c.name) + (together ? ", first synced together" : ", second synced later"));
            ScratchFolder folder;
            const auto first = folder / "a.jsonl", second = folder / "b.jsonl";
            writeFile(first, msg1 + msg2);
            writeFile(second, c.b);
            IngestStore store(folder / "usage.db");
            ASSERT_TRUE(store.allEvents()->empty());
            if (!together) store.sync({first});
            store.sync({first, second});
            const auto& target = c.rewriteFirst ? first : second;
            if (c.rewrite) {
                writeFile(target, *c.rewrite);
            } else {
                writeFile(folder / "new.jsonl", msg2);
                std::filesystem::rename(folder / "new.jsonl", target);
            }
            store.sync({first, second});
            std::int64_t input = 0, output = 0;
            for (const auto& e : *store.allEvents()) {
                input += e.input;
                output += e.output;
            }
            EXPECT_EQ(input, c.input);
            EXPECT_EQ(output, c.output);
            EXPECT_EQ(store.allEvents()->size(), c.events);
            EXPECT_EQ(*store.allEvents(), *IngestStore(folder / "usage.db").allEvents());
            // Both logs read whole again from scratch give the same.
            SQLiteDB(folder / "usage.db").exec("INSERT INTO meta(key,value) VALUES('reingest_pending','1');");
            IngestStore rebuilt(folder / "usage.db");
            rebuilt.sync({first, second});
            EXPECT_EQ(*rebuilt.allEvents(), *store.allEvents());
        }
    }
}

TEST_F(IngestFaultTest, AResponseSharedBeforeTheUpgradeKeepsTheLogsThatStillHoldIt) {
    // A database written before rows kept each log's copy of a response: its row names one
    // log, and nothing says that the other holds the response too.
    const std::string msg1 = assistantLine("2025-01-04T10:00:00Z", "msg_1", "req_1", 10, 100);
    const std::string msg2 = assistantLine("2025-01-04T10:00:01Z", "msg_2", "req_2", 1, 1);
    writeFile(a, msg1 + msg2);
    writeFile(b, msg1);
    { IngestStore(dbPath).sync({a, b}); }
    testing::toPathLayout(dbPath, testing::SharedCopies::notYetKept);

    IngestStore store(dbPath);
    store.sync({a, b});
    writeFile(a, msg2);
    store.sync({a, b});
    std::int64_t input = 0, output = 0;
    for (const auto& e : *store.allEvents()) {
        input += e.input;
        output += e.output;
    }
    EXPECT_EQ(input, 11);
    EXPECT_EQ(output, 101);
    // Once rebuilt, an unchanged log is not read again.
    EXPECT_EQ(store.sync({a, b}).bytesRead, 0);
}

// While it lives no new thread can start (each would ask for a stack larger than memory), as
// when a process has run out of threads or address space.
class NoNewThreads {
public:
    NoNewThreads() {
        ::pthread_getattr_default_np(&saved_);
        pthread_attr_t huge;
        ::pthread_attr_init(&huge);
        ::pthread_attr_setstacksize(&huge, std::size_t{1} << 46);
        ::pthread_setattr_default_np(&huge);
        ::pthread_attr_destroy(&huge);
    }
    ~NoNewThreads() {
        ::pthread_setattr_default_np(&saved_);
        ::pthread_attr_destroy(&saved_);
    }

private:
    pthread_attr_t saved_;
};

TEST_F(IngestFaultTest, WorkForThreadsThatCannotStartIsDoneByTheCaller) {
    // Enough bytes for a sync to read on workers and enough rows for a load to spread.
    std::string first, second;
    for (int i = 0; i < 60'000; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "2025-01-04T%02d:%02d:%02dZ", i / 3600, i / 60 % 60, i % 60);
        (i % 2 ? first : second) += assistantLine(time, "", "", i + 1, 1);
    }
    writeFile(a, first);
    writeFile(b, second);
    {
        IngestStore store(dbPath);
        NoNewThreads guard;
        EXPECT_EQ(store.sync({a, b}).eventsInserted, 60'000);
    }
    IngestStore store(dbPath);
    NoNewThreads guard;
    const auto events = store.allEvents();
    ASSERT_EQ(events->size(), 60'000u);
    EXPECT_EQ(events->front().input, 1);
    EXPECT_EQ(events->back().input, 60'000);
}

TEST_F(IngestFaultTest, ALoadSpreadOverConnectionsWhileAnotherProcessAddsRowsReadsOneState) {
    // The load's own connections start reading after the caller's; another process on the
    // file (a second login, a developer option) adds a row between. Its number need not follow
    // ours.
    { IngestStore store(dbPath); }
    {
        SQLiteDB db(dbPath.string());
        db.exec("INSERT INTO usage_event(rowid,ts,file_id,input,output,cache_creation,cache_read) "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<60000) "
                "SELECT i,1735689600+i,1,i,1,0,0 FROM n;");
    }
    for (const std::int64_t added : {std::int64_t{60'001}, std::int64_t{1} << 40}) {
        SCOPED_TRACE("row " + std::to_string(added));
        SQLiteDB reader(dbPath.string());
        reader.exec("BEGIN;");
        reader.exec("SELECT count(*) FROM label;"); // the caller's state from here on
        {
            SQLiteDB other(dbPath.string());
            other.exec("INSERT INTO usage_event(rowid,ts,file_id,input,output,cache_creation,cache_read) VALUES(" +
                       std::to_string(added) + ",1735800000,1,7,1,0,0);");
        }
        const LoadedEvents loaded = loadEvents(reader, dbPath.string());
        reader.exec("COMMIT;");
        ASSERT_EQ(loaded.events.size(), 60'000u);
        EXPECT_EQ(loaded.rowids.back(), 60'000);
        EXPECT_EQ(loaded.events.back().input, 60'000);
        SQLiteDB(dbPath.string()).exec("DELETE FROM usage_event WHERE rowid>60000;");
    }
}

TEST_F(IngestFaultTest, ListsHandedOutStayAsTheyWereWhileSyncsGoOn) {
    // The app reads its list on one thread while the store syncs on another. A list dropped
    // by its last reader must not be rewritten by a sync that never learned the reads had
    // ended (ThreadSanitizer tells).
    writeFile(a, assistantLine("2025-01-04T10:00:00Z", "m0", "r0", 1, 1));
    IngestStore store(dbPath);
    store.sync({a});
    ASSERT_EQ(store.allEvents()->size(), 1u);
    std::atomic<bool> done = false;
    std::thread reader([&] {
        while (!done) {
            const auto events = store.allEvents();
            std::int64_t sum = 0;
            for (const auto& e : *events) sum += e.input + e.output;
            EXPECT_GT(sum, 0);
        }
    });
    for (int i = 1; i <= 40; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "2025-01-04T11:00:%02dZ", i);
        // A new response, and a later copy of the one before it, which raises a stored row.
        appendFile(a, assistantLine(time, "m" + std::to_string(i), "r" + std::to_string(i), 1, 1) +
                          assistantLine(time, "m" + std::to_string(i - 1), "r" + std::to_string(i - 1), 1, 2));
        store.sync({a});
    }
    done = true;
    reader.join();
    const auto events = store.allEvents();
    ASSERT_EQ(events->size(), 41u);
    EXPECT_EQ(events->front().output, 2);
    EXPECT_EQ(*events, *IngestStore(dbPath).allEvents());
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

TEST_F(IngestFaultTest, AFirstSyncLeavesEveryIndexWhetherItCommitsOrNot) {
    // A first sync builds some indexes at its end rather than row by row; a failed one keeps
    // them all.
    auto indexes = [](const std::filesystem::path& db) {
        SQLiteDB conn(db.string());
        auto stmt = conn.prepare("SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type='index' "
                                 "AND tbl_name='usage_event' ORDER BY name);");
        stmt->step();
        return std::string(stmt->columnText(0).value_or(""));
    };
    const std::string all = "ix_event_file,ix_event_shared,ix_event_ts,ux_event_response";
    writeFile(a, assistantLine("2025-01-04T10:00:00Z", "m1", "r1", 1, 1) + assistantLine("2025-01-04T10:00:01Z", "", "", 666, 1));
    { IngestStore store(dbPath); }
    breakInsertsInto(dbPath, "usage_event", "NEW.input = 666");
    {
        IngestStore store(dbPath);
        EXPECT_THROW(store.sync({a}), SQLiteError);
    }
    EXPECT_EQ(indexes(dbPath), all);
    SQLiteDB(dbPath.string()).exec("DROP TRIGGER broken;");
    const std::string leftOver = "ix_event_shared";
    {
        // The time, file and unique indexes wait for the next sync, which must find a later
        // copy through the unique one.
        IngestStore store(dbPath);
        store.sync({a});
        EXPECT_EQ(indexes(dbPath), leftOver);
        appendFile(a, assistantLine("2025-01-04T10:00:02Z", "m1", "r1", 1, 5));
        store.sync({a});
        EXPECT_EQ(indexes(dbPath), all);
        EXPECT_EQ(store.allEvents()->size(), 2u);
    }
    EXPECT_EQ(rows(dbPath, "usage_event"), 2);
    EXPECT_EQ(IngestStore(dbPath).allEvents()->front().output, 5);
    // Or for finishFirstSync(), which nothing else needs before; or for the next open, should
    // the app end before either.
    for (bool finished : {true, false}) {
        std::filesystem::remove(dbPath);
        for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(dbPath.string() + suffix);
        {
            IngestStore store(dbPath);
            store.sync({a});
            if (finished) store.finishFirstSync();
            EXPECT_EQ(indexes(dbPath), finished ? all : leftOver);
        }
        { IngestStore reopened(dbPath); }
        EXPECT_EQ(indexes(dbPath), all);
    }
}

TEST_F(IngestFaultTest, AFirstSyncHandsOverTheEventsItStoresBeforeStoringThem) {
    // Logs that overlap in time, share a response and tie on a time; a notice among them.
    writeFile(a, assistantLine("2025-01-04T10:00:02Z", "m1", "r1", 1, 1) + assistantLine("2025-01-04T10:00:00Z", "", "", 2, 2) +
                     testing::noticeLine("2025-01-04T10:00:04Z", "Session limit reached · resets 5pm (UTC)") +
                     assistantLine("2025-01-04T10:00:01Z", "m2", "r2", 3, 3));
    writeFile(b, assistantLine("2025-01-04T10:00:00Z", "", "", 4, 4) + assistantLine("2025-01-04T09:59:00Z", "m1", "r1", 1, 9) +
                     assistantLine("2025-01-04T10:00:03Z", "m3", "r3", 5, 5));
    IngestStore store(dbPath);
    int calls = 0;
    EventList handed;
    std::vector<Anchor> anchors;
    std::int64_t rowsThen = -1;
    auto handOver = [&](const EventList& events, const std::vector<Anchor>& stored) {
        calls += 1;
        handed = events;
        anchors = stored;
        SQLiteDB conn(dbPath.string()); // outlives its statement, or it could not be closed
        auto count = conn.prepare("SELECT count(*) FROM usage_event;");
        count->step();
        rowsThen = count->columnInt64(0);
    };
    store.sync({a, b}, {}, handOver);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(rowsThen, 0);
    EXPECT_EQ(anchors, store.anchors());
    EXPECT_EQ(anchors.size(), 1u);
    ASSERT_EQ(handed->size(), 5u);
    // Oldest first, the tie in the order read; the copy in b merges into a's first copy.
    std::vector<std::int64_t> inputs, outputs;
    for (const UsageEvent& e : *handed) inputs.push_back(e.input), outputs.push_back(e.output);
    EXPECT_EQ(inputs, (std::vector<std::int64_t>{2, 4, 3, 1, 5}));
    EXPECT_EQ(outputs, (std::vector<std::int64_t>{2, 4, 3, 9, 5}));
    EXPECT_EQ(*store.allEvents(), *handed);
    EXPECT_EQ(*IngestStore(dbPath).allEvents(), *handed);

    // Only a sync into an empty table hands anything over; b's own copy of r1 was kept, so
    // rewriting b without it leaves a's.
    writeFile(b, assistantLine("2025-01-04T10:00:00Z", "", "", 4, 4));
    store.sync({a, b}, {}, handOver);
    EXPECT_EQ(calls, 1);
    std::vector<std::int64_t> after;
    for (const UsageEvent& e : *store.allEvents()) after.push_back(e.output);
    EXPECT_EQ(after, (std::vector<std::int64_t>{2, 4, 3, 1}));
    EXPECT_EQ(*IngestStore(dbPath).allEvents(), *store.allEvents());
}

// What a database holds, oldest first, with its numbers for logs and labels replaced by what
// they name: two databases that hold the same compare equal however they numbered them.
std::vector<std::string> storedContent(const std::filesystem::path& db) {
    SQLiteDB conn(db.string());
    std::map<std::int64_t, std::string> paths;
    for (auto q = conn.prepare("SELECT id,path FROM log_file;"); q->step();)
        paths[q->columnInt64(0)] = std::string(q->columnText(1).value_or("?"));
    std::vector<std::string> content;
    auto q = conn.prepare("SELECT e.ts,s.text,e.file_id,m.text,e.model_class,e.input,e.output,e.cache_creation,"
                          "e.cache_read,e.effort,e.response_key,e.copies FROM usage_event e "
                          "LEFT JOIN label s ON s.id=e.session_label LEFT JOIN label m ON m.id=e.model_label "
                          "ORDER BY e.ts,e.rowid;");
    while (q->step()) {
        std::string row = std::to_string(q->columnDouble(0)) + " " + std::string(q->columnText(1).value_or("-")) + " " +
                          paths[q->columnInt64(2)] + " " + std::string(q->columnText(3).value_or("-"));
        for (int c = 4; c <= 10; ++c) row += " " + std::string(q->columnText(c).value_or("-"));
        // Each copy: its log's number, its time and four counts, 8 bytes each.
        const auto* blob = static_cast<const char*>(sqlite3_column_blob(q->stmt(), 11));
        const int size = sqlite3_column_bytes(q->stmt(), 11);
        for (int at = 0; blob && at + 48 <= size; at += 48) {
            std::int64_t logId = 0, counts[4];
            double ts = 0;
            std::memcpy(&logId, blob + at, 8);
            std::memcpy(&ts, blob + at + 8, 8);
            std::memcpy(counts, blob + at + 16, 32);
            row += " [" + paths[logId] + " " + std::to_string(ts);
            for (std::int64_t c : counts) row += " " + std::to_string(c);
            row += "]";
        }
        content.push_back(row);
    }
    for (auto c = conn.prepare("SELECT path,inode,size,mtime,byte_offset,last_ts,fingerprint FROM file_cursor ORDER BY path;");
         c->step();) {
        std::string row = "cursor";
        for (int i = 0; i < 7; ++i) row += " " + std::string(c->columnText(i).value_or("-"));
        content.push_back(row);
    }
    return content;
}

TEST_F(IngestFaultTest, AFirstSyncStoresWhatSyncsOfOneLogAtATimeStore) {
    // Copies of responses within and across logs (a later log's copy earlier in time and
    // larger), ties in time within and across logs, a notice, a log listed twice and an entry
    // that cannot be read. A first sync of them all must hold what syncs that each add one
    // log to a table already holding the ones before hold; also with enough rows between them
    // that they are stored by several statements.
    for (int filler : {0, 150}) {
    SCOPED_TRACE(filler);
    std::string fill;
    for (int i = 0; i < filler; ++i)
        fill += assistantLine("2025-01-04T08:" + std::string(i / 60 < 10 ? "0" : "") + std::to_string(i / 60) + ":" +
                                  (i % 60 < 10 ? "0" : "") + std::to_string(i % 60) + "Z",
                              "", "", 100 + i, 1);
    const auto c = dir / "projects/q/c.jsonl";
    const auto unreadable = dir / "projects/q/d.jsonl";
    std::filesystem::create_directories(unreadable);
    writeFile(a, assistantLine("2025-01-04T10:00:02Z", "m1", "r1", 1, 1) + assistantLine("2025-01-04T10:00:00Z", "", "", 2, 2) +
                     testing::noticeLine("2025-01-04T10:00:04Z", "Session limit reached · resets 5pm (UTC)") +
                     assistantLine("2025-01-04T10:00:01Z", "m2", "r2", 3, 3) +
                     assistantLine("2025-01-04T10:00:03Z", "m1", "r1", 1, 4) +
                     assistantLine("2025-01-04T10:00:00Z", "", "", 7, 7, 0, 0, "claude-sonnet-4-5", "s2"));
    writeFile(b, fill + assistantLine("2025-01-04T10:00:00Z", "", "", 4, 4) + assistantLine("2025-01-04T09:59:00Z", "m1", "r1", 1, 9) +
                     assistantLine("2025-01-04T10:00:03Z", "m3", "r3", 5, 5) +
                     assistantLine("2025-01-04T10:00:05Z", "m2", "r2", 6, 1, 0, 0, "", ""));
    writeFile(c, assistantLine("2025-01-04T10:00:07Z", "m1", "r1", 8, 2, 5, 5) + assistantLine("2025-01-04T09:00:00Z", "m3", "r3", 1, 1) +
                     assistantLine("2025-01-04T10:00:00Z", "", "", 9, 9, 1, 2, "claude-haiku-4-5", "s2") +
                     assistantLine("2025-01-04T10:00:01Z", "m4", "r4", 1, 1, 0, 0, "claude-\\u0000opus", "s\\u0000x\\u00e9"));
    const std::vector<std::filesystem::path> all{a, b, a, unreadable, c};

    const auto oneByOne = dir / ("one-by-one-" + std::to_string(filler) + ".db");
    const auto firstPath = dir / ("first-" + std::to_string(filler) + ".db");
    IngestStore stepwise(oneByOne);
    stepwise.sync({a});
    stepwise.sync({a, b});
    const SyncStats last = stepwise.sync(all);
    EXPECT_EQ(last.filesUnreadable, 1);

    IngestStore store(firstPath);
    EventList handed;
    const SyncStats first = store.sync(all, {}, [&](const EventList& events, const std::vector<Anchor>&) { handed = events; });
    ASSERT_TRUE(handed);
    EXPECT_EQ(first.filesUnreadable, 1);
    EXPECT_EQ(first.eventsInserted, 13 + filler);
    EXPECT_EQ(first.anchorsInserted, 1);

    const auto expected = storedContent(oneByOne);
    ASSERT_EQ(expected.size(), 8u + static_cast<std::size_t>(filler) + 3u); // the events, three cursors
    EXPECT_EQ(storedContent(firstPath), expected);
    EXPECT_EQ(*handed, *stepwise.allEvents());
    EXPECT_EQ(*store.allEvents(), *handed);
    EXPECT_EQ(*IngestStore(firstPath).allEvents(), *handed);
    EXPECT_EQ(store.anchors(), stepwise.anchors());
    }
}

TEST_F(IngestFaultTest, AFirstSyncThatFailsAfterHandingOverStoresNothing) {
    writeFile(a, assistantLine("2025-01-04T10:00:00Z", "m1", "r1", 1, 1) + assistantLine("2025-01-04T10:00:01Z", "", "", 666, 1));
    { IngestStore store(dbPath); }
    breakInsertsInto(dbPath, "usage_event", "NEW.input = 666");
    IngestStore store(dbPath);
    int calls = 0;
    auto handOver = [&](const EventList&, const std::vector<Anchor>&) { calls += 1; };
    EXPECT_THROW(store.sync({a}, {}, handOver), SQLiteError);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(store.allEvents()->empty());
    SQLiteDB(dbPath.string()).exec("DROP TRIGGER broken;");
    // Still a first sync: the log is read whole again and handed over again.
    store.sync({a}, {}, handOver);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(store.allEvents()->size(), 2u);
    EXPECT_EQ(IngestStore(dbPath).allEvents()->size(), 2u);
}

TEST_F(IngestFaultTest, LaterCopiesAfterAFirstSyncKilledBeforeItsIndexMergeAtTheNextStart) {
    // The app is killed right after its first sync, before the unique index is built; the logs
    // then grow by later copies of responses it stored, one of them now held by a second log.
    writeFile(a, assistantLine("2025-01-04T10:00:00Z", "m1", "r1", 1, 1) + assistantLine("2025-01-04T10:00:01Z", "m1", "r1", 1, 2) +
                     assistantLine("2025-01-04T10:00:02Z", "m2", "r2", 2, 2));
    writeFile(b, assistantLine("2025-01-04T10:00:00Z", "m1", "r1", 1, 3));
    const pid_t child = fork();
    if (child == 0) {
        IngestStore(dbPath).sync({a, b});
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(rows(dbPath, "usage_event"), 2);
    EXPECT_EQ(rows(dbPath, "sqlite_master WHERE name='ux_event_response'"), 0);
    appendFile(a, assistantLine("2025-01-04T10:00:05Z", "m1", "r1", 1, 9));
    appendFile(b, assistantLine("2025-01-04T10:00:06Z", "m2", "r2", 2, 7));
    {
        IngestStore store(dbPath);
        store.sync({a, b});
        ASSERT_EQ(store.allEvents()->size(), 2u);
        EXPECT_EQ((*store.allEvents())[0].output, 9);
        EXPECT_EQ((*store.allEvents())[1].output, 7);
    }
    EXPECT_EQ(rows(dbPath, "usage_event"), 2);
    // Rewriting b leaves each response what a holds.
    writeFile(b, "");
    IngestStore store(dbPath);
    store.sync({a, b});
    ASSERT_EQ(store.allEvents()->size(), 2u);
    EXPECT_EQ((*store.allEvents())[0].output, 9);
    EXPECT_EQ((*store.allEvents())[1].output, 2);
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

// Takes the write lock of `db` on a connection of its own, as another program would (a backup
// tool, the sqlite3 shell), and gives it up after `hold`. Returns once the lock is held.
std::thread holdWriteLock(const std::filesystem::path& db, std::chrono::milliseconds hold) {
    std::promise<void> taken;
    auto held = taken.get_future();
    std::thread otherWriter([path = db.string(), hold, taken = std::move(taken)]() mutable {
        sqlite3* conn = nullptr;
        sqlite3_open(path.c_str(), &conn);
        const int rc = sqlite3_exec(conn, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
        taken.set_value();
        if (rc == SQLITE_OK) {
            std::this_thread::sleep_for(hold);
            sqlite3_exec(conn, "COMMIT;", nullptr, nullptr, nullptr);
        }
        sqlite3_close(conn);
    });
    held.wait();
    return otherWriter;
}

TEST_F(IngestFaultTest, AWriteLockHeldForASecondIsWaitedFor) {
    writeFile(a, assistantLine("2025-01-04T10:00:00Z", "msg_1", "req_1", 10, 100));
    { IngestStore(dbPath).sync({a}); }
    std::optional<IngestStore> store;
    {
        auto otherWriter = holdWriteLock(dbPath, std::chrono::seconds(1));
        EXPECT_NO_THROW(store.emplace(dbPath));
        otherWriter.join();
    }
    ASSERT_TRUE(store);
    appendFile(a, assistantLine("2025-01-04T10:01:00Z", "msg_2", "req_2", 1, 2));
    {
        auto otherWriter = holdWriteLock(dbPath, std::chrono::seconds(1));
        SyncStats stats;
        EXPECT_NO_THROW(stats = store->sync({a}));
        EXPECT_EQ(stats.eventsInserted, 1);
        otherWriter.join();
    }
    EXPECT_EQ(store->allEvents()->size(), 2u);
}

} // namespace
} // namespace brimwell
