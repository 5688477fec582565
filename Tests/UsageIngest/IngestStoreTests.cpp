/*
 * Tests for IngestStore, a SQLite-backed store that reads JSONL usage logs, keeps usage events and
 * limit anchors, and records a per-file cursor so that later passes read only what is new. Each
 * test gets a fresh ScratchFolder holding a database path and one log path. A test opens a store,
 * runs sync() over a list of logs (sometimes with a progress callback), then reads results back
 * through allEvents(), events(), eventSpan() and anchors(). The tests also read the file directly
 * with scalar() and SQLiteDB, and CommitWatch reports whether anything was committed since it was
 * made.
 */
#include "UsageIngest/IngestStore.hpp"

#include "IngestTestLines.hpp"
#include "SQLiteProbe.hpp"
#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>

namespace brimwell {
namespace {

using testing::appendFile;
using testing::assistantLine;
using testing::noticeLine;
using testing::ScratchFolder;
using testing::scalar;
using testing::userLine;
using testing::writeFile;

// The query result is turned into a number, and -1 stands for a query that returned no value. The
// table name is pasted into the SQL, so it is only ever given fixed names.
std::int64_t count(const std::filesystem::path& db, const std::string& table) {
    return std::stoll(scalar(db, "SELECT COUNT(*) FROM " + table + ";").value_or("-1"));
}

class IngestStoreTest : public ::testing::Test {
protected:
    // Made fresh for every test, so no test sees another's database or logs.
    ScratchFolder dir;
    // The test never creates the "support" folder itself, so opening a store on this path has to
    // make it.
    std::filesystem::path dbPath = dir / "support/usage.db";
    std::filesystem::path log = dir / "projects/p/a.jsonl";
};

// A brand-new database gets all six tables (listed by name in alphabetical order), schema version
// 3, and no reingest_pending flag. Nothing has been read yet, so no rebuild is wanted.
TEST_F(IngestStoreTest, NewDatabaseHasTheSchema) {
    { IngestStore store(dbPath); }
    EXPECT_EQ(scalar(dbPath, "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type='table' ORDER BY name);"),
              "anchor,file_cursor,label,log_file,meta,usage_event");
    EXPECT_EQ(scalar(dbPath, "SELECT count(*) FROM sqlite_master WHERE name IN ('ix_event_ts','ix_event_file');"), "2");
    EXPECT_EQ(scalar(dbPath, "SELECT value FROM meta WHERE key='schema_version';"), "3");
    EXPECT_EQ(scalar(dbPath, "SELECT value FROM meta WHERE key='reingest_pending';"), std::nullopt);
    // Reopening changes nothing.
    { IngestStore store(dbPath); }
    EXPECT_EQ(scalar(dbPath, "SELECT value FROM meta WHERE key='reingest_pending';"), std::nullopt);
}

// usage_event has no uniqueness rule, so both identical rows are stored. anchor has a unique key,
// so the second identical anchor is ignored.
TEST_F(IngestStoreTest, AnchorsAreUniqueEventsWithoutKeyAreNot) {
    { IngestStore store(dbPath); }
    SQLiteDB conn(dbPath.string());
    conn.exec("INSERT INTO usage_event(ts,file_id) VALUES(1,1),(1,1);");
    conn.exec("INSERT OR IGNORE INTO anchor(ts,source,window,kind) VALUES(1,'syntheticLog','session5h','ceiling'),"
              "(1,'syntheticLog','session5h','ceiling');");
    EXPECT_EQ(count(dbPath, "usage_event"), 2);
    EXPECT_EQ(count(dbPath, "anchor"), 1);
}

// Each way of failing to open raises its own exception. SQLite's own "cannot open" error (14)
// comes when the folder is missing. A filesystem_error comes when the database's folder would have
// to sit under a regular file. A SQLiteError comes when the file exists but is 4096 bytes of 'g',
// which is not a database.
TEST_F(IngestStoreTest, OpenFailuresAreTyped) {
    try {
        SQLiteDB db((dir / "missing/usage.db").string());
        FAIL() << "opened";
    } catch (const SQLiteError& e) {
        EXPECT_EQ(e.code(), 14);
        EXPECT_STREQ(e.what(), "SQLite error 14: unable to open database file");
    }
    writeFile(dir / "file", "x");
    EXPECT_THROW(IngestStore(dir / "file/usage.db"), std::filesystem::filesystem_error);
    writeFile(dir / "garbage.db", std::string(4096, 'g'));
    EXPECT_THROW(IngestStore(dir / "garbage.db"), SQLiteError);
}

// A database as the earlier schema left it: no effort, no response key.
void writeOldDatabase(const std::filesystem::path& db, const std::string& logPath) {
    // This helper makes the folder itself because no store has run to create it.
    std::filesystem::create_directories(db.parent_path());
    SQLiteDB conn(db.string());
    // This is the older layout: the log path is stored as text on every event, and there is no
    // effort column, no label table and no log_file table.
    conn.exec("CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT);"
              "CREATE TABLE file_cursor(path TEXT PRIMARY KEY, inode INTEGER, size INTEGER, mtime REAL,"
              " byte_offset INTEGER, last_ts REAL);"
              "CREATE TABLE usage_event(ts REAL NOT NULL, session_id TEXT, file_path TEXT NOT NULL, model TEXT,"
              " model_class TEXT, input INTEGER, output INTEGER, cache_creation INTEGER, cache_read INTEGER);"
              "CREATE TABLE anchor(ts REAL NOT NULL, source TEXT, window TEXT, kind TEXT, used_fraction REAL,"
              " resets_at REAL, UNIQUE(ts, window, source));");
    // Two identical rows for one response, the duplication that the rebuild has to collapse. The
    // log path is pasted into the SQL literal, so it must not contain a single quote.
    conn.exec("INSERT INTO usage_event VALUES(1736000000,'s1','" + logPath + "','claude-opus-4-6','opus',1,2,3,4);"
              "INSERT INTO usage_event VALUES(1736000000,'s1','" + logPath + "','claude-opus-4-6','opus',1,2,3,4);");
}

// The two log lines share message id m1 and request id r1, so they are one response. The later
// line's output of 7 is the one kept.
TEST_F(IngestStoreTest, OldDatabaseIsMigratedAndRebuilt) {
    writeFile(log, assistantLine("2025-01-04T14:13:20Z", "m1", "r1", 1, 2, 3, 4) +
                       assistantLine("2025-01-04T14:13:21Z", "m1", "r1", 1, 7, 3, 4));
    writeOldDatabase(dbPath, log.string());
    IngestStore store(dbPath);
    // Opening alone adds the effort column and raises the flag. The old rows stay, with NULL
    // effort, until the next sync.
    EXPECT_EQ(scalar(dbPath, "SELECT value FROM meta WHERE key='reingest_pending';"), "1");
    EXPECT_EQ(scalar(dbPath, "SELECT count(*) FROM pragma_table_info('usage_event') WHERE name='effort';"), "1");
    EXPECT_EQ(scalar(dbPath, "SELECT count(*) FROM usage_event WHERE effort IS NULL;"), "2");

    store.sync({log});
    auto events = store.allEvents();
    ASSERT_EQ(events->size(), 1u); // the doubled rows are rebuilt as one response
    EXPECT_EQ((*events)[0].output, 7);
    // The flag is cleared once sync has rebuilt the rows from the logs.
    EXPECT_EQ(scalar(dbPath, "SELECT value FROM meta WHERE key='reingest_pending';"), std::nullopt);
}

// The cursor row claims 500 bytes have already been read. If it survived the rebuild, the real log
// written later would be read from byte 500 and its lines would be missed.
TEST_F(IngestStoreTest, LogUnreadableDuringTheRebuildIsReadWholeLater) {
    writeOldDatabase(dbPath, log.string());
    { SQLiteDB(dbPath.string()).exec("INSERT INTO file_cursor VALUES('" + log.string() + "',1,500,0,500,1736000000);"); }
    std::filesystem::create_directories(log); // cannot be read as a log during the rebuild
    IngestStore store(dbPath);
    // A directory at the log's path counts as one unreadable file rather than making sync fail.
    EXPECT_EQ(store.sync({log}).filesUnreadable, 1);
    // The doubled rows the rebuild exists to replace are not kept for want of a read.
    EXPECT_TRUE(store.allEvents()->empty());
    // The cursor is removed as well, so the next read starts at byte 0.
    EXPECT_EQ(scalar(dbPath, "SELECT count(*) FROM file_cursor;"), "0");

    std::filesystem::remove(log);
    writeFile(log, assistantLine("2025-01-04T14:13:20Z", "m1", "r1", 1, 2, 3, 4) +
                       assistantLine("2025-01-04T14:13:21Z", "m1", "r1", 1, 7, 3, 4));
    // The log is now readable and is read from its start; its two lines for one response give one
    // event.
    store.sync({log});
    ASSERT_EQ(store.allEvents()->size(), 1u);
    EXPECT_EQ(store.allEvents()->front().output, 7);
}

// The trigger makes inserting the flag fail. Because the column was not added either, the column
// change and the flag write must be committed together or not at all.
TEST_F(IngestStoreTest, MigrationIsAllOrNothing) {
    writeOldDatabase(dbPath, log.string());
    {
        SQLiteDB conn(dbPath.string());
        conn.exec("CREATE TRIGGER refuse BEFORE INSERT ON meta WHEN NEW.key='reingest_pending' "
                  "BEGIN SELECT RAISE(ABORT,'refused'); END;");
    }
    EXPECT_THROW(IngestStore{dbPath}, SQLiteError);
    // The column was not added without the flag that rebuilds the old rows.
    EXPECT_EQ(scalar(dbPath, "SELECT count(*) FROM pragma_table_info('usage_event') WHERE name='effort';"), "0");
    { SQLiteDB(dbPath.string()).exec("DROP TRIGGER refuse;"); }
    // With the trigger gone, the same old database migrates on the next open.
    IngestStore store(dbPath);
    EXPECT_EQ(scalar(dbPath, "SELECT value FROM meta WHERE key='reingest_pending';"), "1");
}

TEST_F(IngestStoreTest, FirstSyncThenNothingNew) {
    // One assistant line, one user line and one limit notice. Only the assistant line becomes an
    // event and only the notice becomes an anchor.
    const std::string content = assistantLine("2025-01-04T14:13:20Z", "m1", "r1", 10, 20, 30, 40) +
                                userLine("2025-01-04T14:13:21Z", "hello") +
                                noticeLine("2025-01-04T14:13:22Z", "Session limit reached · resets 5pm (UTC)");
    writeFile(log, content);
    IngestStore store(dbPath);
    // On the first pass, every byte of the file counts as read.
    EXPECT_EQ(store.sync({log}), (SyncStats{1, 1, 1, 1, static_cast<std::int64_t>(content.size()), 0}));
    EXPECT_EQ(scalar(dbPath, "SELECT byte_offset FROM file_cursor;"), std::to_string(content.size()));
    EXPECT_EQ(store.allEvents()->size(), 1u);
    ASSERT_EQ(store.anchors().size(), 1u);
    // The notice's time is 1736000000. "Resets 5pm (UTC)" means the next 17:00 UTC, which is
    // 10,000 s later (2 h 46 m 40 s), giving 1736010000.
    EXPECT_EQ(store.anchors()[0].resetsAt, Date::since1970(1'736'010'000.0));

    std::vector<IngestProgress> calls;
    // On a pass with nothing new, only the file scanned is counted. Progress is reported once with
    // all bytes done, then once more marked complete.
    EXPECT_EQ(store.sync({log}, [&](const IngestProgress& p) { calls.push_back(p); }), (SyncStats{1, 0, 0, 0, 0, 0}));
    const auto size = static_cast<std::int64_t>(content.size());
    EXPECT_EQ(calls, (std::vector<IngestProgress>{{size, size, false}, {size, size, true}}));
}

// Sets a file's access time back to long ago: a read of the file then moves it (the kernel's
// relatime keeps it for files modified since their last access), so readSince() tells whether
// the file was read.
constexpr std::time_t kLongAgo = 1'000'000'000;
void setAccessedLongAgo(const std::filesystem::path& file) {
    // utimensat takes the access time first and the modification time second. UTIME_OMIT leaves
    // the modification time as it was, so the log does not look changed.
    const struct timespec times[2] = {{kLongAgo, 0}, {0, UTIME_OMIT}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}
bool readSince(const std::filesystem::path& file) {
    struct stat st {};
    // A failed stat counts as not read.
    return ::stat(file.c_str(), &st) == 0 && st.st_atim.tv_sec != kLongAgo;
}

TEST_F(IngestStoreTest, PartialLastLineWaits) {
    const std::string first = assistantLine("2025-01-04T14:13:20Z", "", "", 1, 1);
    const std::string second = assistantLine("2025-01-04T14:13:21Z", "", "", 2, 2);
    // Only the first 30 bytes of the second line are written, so the file ends without a newline.
    writeFile(log, first + second.substr(0, 30));
    IngestStore store(dbPath);
    testing::CommitWatch watch(dbPath);
    bool accessTimesKept = true;
    // Three passes over an unchanged file. Only the first should insert, commit or open the log.
    for (int pass = 0; pass < 3; ++pass) {
        setAccessedLongAgo(log);
        EXPECT_EQ(store.sync({log}).eventsInserted, pass == 0 ? 1 : 0);
        store.finishFirstSync();
        // The cursor stops after the last complete line, so the partial bytes are read again once
        // the line is finished.
        EXPECT_EQ(scalar(dbPath, "SELECT byte_offset FROM file_cursor;"), std::to_string(first.size()));
        // A line left half written (Claude Code killed mid-write) may never end: the log is not
        // read, nor its cursor written again, until it changes.
        EXPECT_EQ(watch.committedSince(), pass == 0) << "pass " << pass;
        // A file system that keeps no access times cannot tell whether the log was opened.
        if (pass == 0) accessTimesKept = readSince(log);
        if (accessTimesKept) {
            EXPECT_EQ(readSince(log), pass == 0) << "pass " << pass;
        }
    }
    // The rest of the line arrives. The file has now changed, so the next pass reads from the
    // cursor and inserts the finished line.
    appendFile(log, second.substr(30));
    EXPECT_EQ(store.sync({log}).eventsInserted, 1);
    EXPECT_EQ(store.allEvents()->size(), 2u);
}

// `count` lines of their own in one log, a minute apart from `day` on.
std::string linesOf(const std::string& name, int count, int day) {
    std::string lines;
    for (int i = 0; i < count; ++i) {
        char time[32];
        // Line i falls i/1440 days after `day`, at hour i/60%24 and minute i%60. For example,
        // i=1500 gives the next day at 01:00.
        std::snprintf(time, sizeof time, "2025-01-%02dT%02d:%02d:00Z", day + i / 1440, i / 60 % 24, i % 60);
        // Message and request ids are unique for each name and i, so each line is its own
        // response. Its input is i and its output is 1.
        lines += assistantLine(time, name + "_msg_" + std::to_string(i), name + "_req_" + std::to_string(i), i, 1);
    }
    return lines;
}

TEST_F(IngestStoreTest, WhatAnotherStoreOnTheFileChangesIsInTheListAtTheNextPass) {
    // The app's store, and another process on the same usage.db (a developer option run beside
    // it, a second login).
    const auto b = dir / "projects/p/b.jsonl";
    writeFile(log, linesOf("a", 130, 1));
    IngestStore app(dbPath);
    ASSERT_EQ(app.sync({log}).eventsInserted, 130);
    app.finishFirstSync();
    ASSERT_EQ(app.allEvents()->size(), 130u);
    auto inFile = [&] { return count(dbPath, "usage_event"); };
    {
        IngestStore other(dbPath);
        writeFile(b, linesOf("b", 50, 3));
        // The log already has a cursor from the app's pass, so the other store inserts only b's 50
        // lines.
        ASSERT_EQ(other.sync({log, b}).eventsInserted, 50);
        appendFile(log, linesOf("a2", 10, 5));
        EXPECT_EQ(app.sync({log}).eventsInserted, 10);
        // 130 + 50 + 10 rows are now in the file. The app's list includes the other store's 50,
        // though the app never read b.
        EXPECT_EQ(inFile(), 190);
        EXPECT_EQ(app.allEvents()->size(), 190u);
        EXPECT_TRUE(*app.allEvents() == *IngestStore(dbPath).allEvents()) << "added by the other store";

        // The other one finds b replaced and takes its old rows out.
        std::filesystem::rename(b, dir / "replaced");
        writeFile(b, linesOf("b2", 25, 7));
        other.sync({log, b});
        // b keeps its path but gets a new file. Its 50 old rows are deleted and 25 new ones added:
        // 190 − 50 + 25 = 165.
        EXPECT_EQ(inFile(), 165);
        // The app has nothing new of its own to insert, yet its list still loses the rows the
        // other store deleted.
        EXPECT_EQ(app.sync({log}).eventsInserted, 0);
        EXPECT_EQ(app.allEvents()->size(), 165u);
        EXPECT_TRUE(*app.allEvents() == *IngestStore(dbPath).allEvents()) << "taken out by the other store";

        // Read without a sync of its own between.
        appendFile(b, linesOf("b3", 5, 9));
        other.sync({log, b});
        // Five more rows from the other store give 170, and the app's list shows them without the
        // app running a sync.
        EXPECT_EQ(app.allEvents()->size(), 170u);
    }
    // Nothing changed by anyone: the pass writes nothing and the list is the one held.
    const EventList held = app.allEvents();
    testing::CommitWatch watch(dbPath);
    EXPECT_EQ(app.sync({log, b}).eventsInserted, 0);
    EXPECT_FALSE(watch.committedSince());
    // With no change anywhere, allEvents hands back the same list as before rather than a newly
    // loaded one.
    EXPECT_EQ(app.allEvents(), held);
    EXPECT_EQ(app.events(std::nullopt).size(), 170u);
    EXPECT_EQ(app.eventSpan().count, 170);
}

// Opening on an empty file makes the schema before the other store writes any rows.
TEST_F(IngestStoreTest, IndexesAnotherStoresFirstSyncLeftOutAreBuiltAtTheNextPass) {
    // The app's store opens an empty file; another process's first sync fills it and ends
    // before it builds the indexes (killed, or without room for them then).
    IngestStore app(dbPath);
    writeFile(log, linesOf("a", 30, 1));
    {
        IngestStore other(dbPath);
        ASSERT_EQ(other.sync({log}).eventsInserted, 30);
    }
    const std::string indexes = "SELECT count(*) FROM sqlite_master WHERE name IN "
                                "('ix_event_ts','ix_event_file','ux_event_response');";
    // All three indexes are missing, including the two that a new database starts with
    // (ix_event_ts and ix_event_file).
    ASSERT_EQ(scalar(dbPath, indexes), "0");
    appendFile(log, linesOf("a2", 5, 5));
    EXPECT_EQ(app.sync({log}).eventsInserted, 5);
    // An ordinary pass by the app notices the missing indexes and creates all three.
    EXPECT_EQ(scalar(dbPath, indexes), "3");
    EXPECT_EQ(app.allEvents()->size(), 35u);
}

TEST_F(IngestStoreTest, ReplacedLogIsReadAgainAnchorsStay) {
    writeFile(log, assistantLine("2025-01-04T14:13:20Z", "", "", 1, 1) +
                       noticeLine("2025-01-04T14:13:22Z", "Weekly limit reached · resets 5pm (UTC)"));
    IngestStore store(dbPath);
    store.sync({log});
    // Moved aside rather than deleted: while the old file lives, the new one cannot get its
    // file number, whatever other processes create and delete meanwhile.
    std::filesystem::rename(log, dir / "replaced");
    writeFile(log, assistantLine("2025-01-05T00:00:00Z", "", "", 5, 5) + assistantLine("2025-01-05T00:00:01Z", "", "", 6, 6));
    // The new file at the same path replaces the old file's rows instead of being treated as
    // appended to it.
    store.sync({log});
    auto events = store.allEvents();
    ASSERT_EQ(events->size(), 2u);
    EXPECT_EQ((*events)[0].input, 5);
    // The weekly-limit anchor read from the old file is kept even though that file's events are
    // gone.
    EXPECT_EQ(store.anchors().size(), 1u);
}

TEST_F(IngestStoreTest, ShrunkLogRestartsAndItsCursorFollows) {
    const std::string two = assistantLine("2025-01-04T14:13:20Z", "", "", 1, 1) +
                            assistantLine("2025-01-04T14:13:21Z", "", "", 2, 2);
    writeFile(log, two);
    IngestStore store(dbPath);
    store.sync({log});
    // Truncated in place to nothing: the events go, and so must the cursor's old offset.
    ::truncate(log.c_str(), 0);
    EXPECT_EQ(store.sync({log}).filesScanned, 1);
    EXPECT_TRUE(store.allEvents()->empty());
    // If the old offset were kept, regrowing the file past its old size would look like an append,
    // and it would be read from the middle of a line.
    EXPECT_EQ(scalar(dbPath, "SELECT byte_offset || ',' || size FROM file_cursor;"), "0,0");
    // Regrown past the old size before the next pass: read from its start.
    const std::string three = assistantLine("2025-01-04T15:00:00Z", "", "", 3, 3) +
                              assistantLine("2025-01-04T15:00:01Z", "", "", 4, 4) +
                              assistantLine("2025-01-04T15:00:02Z", "", "", 5, 5);
    appendFile(log, three);
    // The cursor is now at 0, so all three new lines are read.
    store.sync({log});
    EXPECT_EQ(store.allEvents()->size(), 3u);

    // Shrunk but not empty: rebuilt from the shorter content.
    writeFile(log, assistantLine("2025-01-04T16:00:00Z", "", "", 9, 9));
    store.sync({log});
    ASSERT_EQ(store.allEvents()->size(), 1u);
    EXPECT_EQ(store.allEvents()->front().input, 9);
}

TEST_F(IngestStoreTest, EmptyListAndProgressCadence) {
    // An in-memory store, with no file behind it.
    IngestStore store(IngestStore::InMemory{});
    std::vector<IngestProgress> calls;
    auto record = [&](const IngestProgress& p) { calls.push_back(p); };
    EXPECT_EQ(store.sync({}, record), SyncStats{});
    // An empty list still reports progress exactly once, and that report is marked complete.
    EXPECT_EQ(calls, (std::vector<IngestProgress>{{0, 0, true}}));

    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 20; ++i) {
        files.push_back(dir / ("p/" + std::to_string(i) + ".jsonl"));
        // Each file is 2 bytes ("x\n"), 40 bytes in all. These lines produce no events, but their
        // bytes still count as read.
        writeFile(files.back(), "x\n");
    }
    calls.clear();
    store.sync(files, record);
    std::vector<std::int64_t> done;
    for (const auto& p : calls) done.push_back(p.bytesDone);
    // Progress is reported after the 1st file (2 bytes), the 9th (18) and the 17th (34), then
    // after the last (40), and finally once more marked complete.
    EXPECT_EQ(done, (std::vector<std::int64_t>{2, 18, 34, 40, 40}));
    EXPECT_TRUE(calls.back().complete);
}

TEST_F(IngestStoreTest, DuplicateAnchorsAreStoredOnce) {
    const std::string notice = noticeLine("2025-01-04T14:13:22Z", "Weekly limit reached · resets 5pm (UTC)");
    writeFile(log, notice + notice);
    IngestStore store(dbPath);
    // Both notice lines count as parsed anchors, but the unique key keeps only one row.
    EXPECT_EQ(store.sync({log}).anchorsInserted, 2);
    EXPECT_EQ(store.anchors().size(), 1u);
}

TEST_F(IngestStoreTest, ReadBackRules) {
    { IngestStore store(dbPath); }
    {
        SQLiteDB conn(dbPath.string());
        // Label 7 is never inserted, so the third row refers to a label that does not exist.
        conn.exec("INSERT INTO label(id,text) VALUES(1,'s'),(2,'claude-sonnet-4');"
                  "INSERT INTO usage_event(ts,session_label,file_id,model_label,model_class,input,output,effort) VALUES"
                  "(10,NULL,1,NULL,'opus',1,NULL,'turbo'),"
                  "(20,1,1,2,'opus',1,1,'low'),"
                  "(30,1,1,7,'nonsense',1,1,NULL);" // a label that is not there reads as the empty text
                  "INSERT INTO anchor(ts,source,window,kind,used_fraction) VALUES(5,'manual','session5h','ceiling',1),"
                  "(6,'statusLine','weeklyAll','percentage',NULL);");
    }
    IngestStore store(dbPath);
    auto events = store.allEvents();
    ASSERT_EQ(events->size(), 3u);
    // Missing labels read as empty text, and a NULL count reads as 0. The unknown effort 'turbo'
    // reads as no effort, and with no model label the model_class column gives opus.
    EXPECT_EQ((*events)[0], (UsageEvent{Date::since1970(10), "", "", ModelClass::opus, std::nullopt, 1, 0, 0, 0}));
    // The model label 'claude-sonnet-4' decides the class even though the model_class column says
    // opus.
    EXPECT_EQ((*events)[1].modelClass, ModelClass::sonnet);
    EXPECT_EQ((*events)[1].effort, EffortLevel::low);
    // With the label missing, the unknown class text 'nonsense' falls back to other.
    EXPECT_EQ((*events)[2].modelClass, ModelClass::other);
    EXPECT_EQ(store.events(Date::since1970(20)).size(), 2u); // includes the event at exactly t
    // No stored time compares as at or after NaN, so nothing is returned.
    EXPECT_TRUE(store.events(Date::since1970(std::nan(""))).empty());
    EXPECT_EQ(store.eventSpan(), (IngestStore::Span{3, Date::since1970(10), Date::since1970(30)}));
    auto anchors = store.anchors();
    // Only the statusLine row is returned; the 'manual' row is not. The NULL used_fraction reads
    // as no value.
    ASSERT_EQ(anchors.size(), 1u);
    EXPECT_EQ(anchors[0], (Anchor{Date::since1970(6), AnchorSource::statusLine, WindowKind::weeklyAll,
                                  AnchorKind::percentage, std::nullopt, std::nullopt}));

    IngestStore empty(IngestStore::InMemory{});
    EXPECT_TRUE(empty.allEvents()->empty());
    EXPECT_EQ(empty.eventSpan(), IngestStore::Span{});
}

TEST_F(IngestStoreTest, CorruptCursorRestartsItsLogWithoutDoubling) {
    writeFile(log, assistantLine("2025-01-04T14:13:20Z", "", "", 1, 1) + assistantLine("2025-01-04T14:13:21Z", "", "", 2, 2));
    IngestStore store(dbPath);
    store.sync({log});
    // The cursor is corrupted through a separate connection, so the store learns of it only on its
    // next pass.
    SQLiteDB(dbPath.string()).exec("UPDATE file_cursor SET byte_offset=-5;");
    store.sync({log});
    // The log is read again from byte 0, and its old rows are replaced rather than added, so there
    // are still 2 events.
    EXPECT_EQ(store.allEvents()->size(), 2u);
    EXPECT_EQ(*store.allEvents(), *IngestStore(dbPath).allEvents());
}

TEST_F(IngestStoreTest, EventsComeOldestFirstTiesInStorageOrder) {
    { IngestStore store(dbPath); }
    SQLiteDB(dbPath.string())
        .exec("INSERT INTO label(id,text) VALUES(1,'a'),(2,'b'),(3,'c'),(4,'d'),(5,'e'),(6,'f'),(7,'g');"
              "INSERT INTO usage_event(ts,session_label,file_id) VALUES(20,1,1),(10,2,1),(20,3,1),(10,4,1),"
              "(5,5,1),(30,6,1),(10,7,1);");
    IngestStore store(dbPath);
    std::string order;
    for (const auto& e : *store.allEvents()) order += e.sessionId;
    // Rows are sorted by time and then by rowid. Times 5 (e), then 10 (b, d, g in rowid order 2,
    // 4, 7), then 20 (a, c), then 30 (f) give "ebdgacf".
    EXPECT_EQ(order, "ebdgacf");
}

TEST_F(IngestStoreTest, ALargeStoreLoadsInTimeOrder) {
    // Large enough to be loaded on several threads, with ties, rows out of time order and
    // gaps left by deleted rows.
    { IngestStore store(dbPath); }
    SQLiteDB(dbPath.string())
        .exec("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<49)\n"
              "INSERT INTO label(id,text) SELECT i+1, 's'||i FROM n;\n"
              "INSERT INTO label(id,text) VALUES(51,'claude-opus-4'),(52,'x-sonnet');\n"
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<60000)\n"
              "INSERT INTO usage_event(ts,session_label,file_id,model_label,model_class,input)\n"
              "SELECT 1.7e9+(i*7919)%1000, 1+i%50, 1, CASE i%3 WHEN 0 THEN 51 WHEN 1 THEN NULL\n"
              "    ELSE 52 END, 'haiku', i FROM n;\n"
              "DELETE FROM usage_event WHERE rowid%5=0 OR rowid BETWEEN 30000 AND 31000;");
    std::vector<std::int64_t> expected;
    {
        SQLiteDB conn(dbPath.string());
        // The expected order is read straight from SQL, sorted by time and then rowid, the same
        // rule as the previous test.
        auto stmt = conn.prepare("SELECT input FROM usage_event ORDER BY ts,rowid;");
        while (stmt->step()) expected.push_back(stmt->columnInt64(0));
    }
    IngestStore store(dbPath);
    auto events = store.allEvents();
    std::vector<std::int64_t> inputs;
    for (const auto& e : *events) inputs.push_back(e.input);
    ASSERT_EQ(inputs, expected);
    for (const auto& e : *events) {
        const auto i = e.input;
        ASSERT_EQ(e.sessionId, "s" + std::to_string(i % 50));
        // If i%3 is 0, label 51 gives opus. If it is 1, there is no label and the model_class
        // column gives haiku. If it is 2, label 52 ('x-sonnet') gives sonnet.
        ASSERT_EQ(e.modelClass, i % 3 == 0 ? ModelClass::opus : i % 3 == 1 ? ModelClass::haiku : ModelClass::sonnet);
    }
}

} // namespace
} // namespace brimwell
