#include "RavenmoorApp/Shell/AppBundle.hpp"
#include "RavenmoorApp/Shell/NotificationCoordinator.hpp"
#include "RavenmoorApp/Shell/UsageStore.hpp"
#include "RavenmoorApp/Shell/UserDefaults.hpp"
#include "Support/FakeNotifier.hpp"
#include "Support/RealLogs.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/SmallDisk.hpp"
#include "Support/ShellTestMain.hpp"
#include "UsageIngest/IngestStore.hpp"
#include "UsageIngest/SQLiteDB.hpp"
#include "UsageIngest/PathLayout.hpp"
#include "Platform/DiskSpace.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace brimwell {
namespace {

using namespace std::chrono_literals;
using testing::spinFor;
using testing::spinUntil;

const Date t0 = Date::since1970(1'797'518'000);

// The snapshot computation as the tests see it: counts the passes, records what each got,
// and can be held at its start to keep a pass running.
struct ComputeProbe {
    std::mutex mutex;
    std::condition_variable cv;
    bool gateOpen = true;
    std::atomic<int> calls{0};
    std::atomic<int> running{0};
    std::atomic<int> maxRunning{0};
    std::vector<UsageStore::SnapshotInput> inputs;
    std::vector<Date> times;
    std::vector<std::optional<double>> capsToReturn; // the i-th pass's sessionCapInLogUnits

    UsageSnapshot operator()(const UsageStore::SnapshotInput& input, Date now) {
        const int active = ++running;
        int seen = maxRunning.load();
        while (active > seen && !maxRunning.compare_exchange_weak(seen, active)) {
        }
        int index;
        {
            std::unique_lock lock(mutex);
            index = calls++;
            inputs.push_back(input);
            times.push_back(now);
            cv.wait(lock, [&] { return gateOpen; });
        }
        UsageSnapshot s = UsageSnapshot::warmingUp(now);
        s.verdict.headline = "pass " + std::to_string(index);
        if (static_cast<std::size_t>(index) < capsToReturn.size()) s.sessionCapInLogUnits = capsToReturn[index];
        --running;
        return s;
    }
    void close() {
        std::lock_guard lock(mutex);
        gateOpen = false;
    }
    void open() {
        {
            std::lock_guard lock(mutex);
            gateOpen = true;
        }
        cv.notify_all();
    }
    UsageStore::SnapshotInput input(int i) {
        std::lock_guard lock(mutex);
        return inputs.at(i);
    }
};

class UsageStoreTest : public ::testing::Test {
protected:
    testing::ScratchFolder scratch;
    std::filesystem::path support = scratch / "support";
    std::filesystem::path logs = scratch / "projects";
    UserDefaults defaults{scratch / "config" / "defaults.json"};
    std::shared_ptr<testing::FakeNotifierLog> notes = std::make_shared<testing::FakeNotifierLog>();
    std::shared_ptr<ComputeProbe> probe = std::make_shared<ComputeProbe>();
    Date clockNow = t0;

    UsageStore::Options options(bool probed = true) {
        UsageStore::Options o;
        o.support = support;
        o.logsRoot = logs;
        o.settingsURL = scratch / "claude" / "settings.json";
        o.hasBundleIdentifier = true;
        o.makeNotifier = [log = notes] { return std::make_unique<testing::FakeNotifier>(log); };
        o.defaults = &defaults;
        o.loopInterval = std::chrono::hours(1); // only the first tick runs during a test
        o.refreshHold = 100ms;
        o.clock = [this] { return clockNow; };
        if (probed) o.computeSnapshot = [p = probe](const UsageStore::SnapshotInput& in, Date now) { return (*p)(in, now); };
        return o;
    }

    // Waits until the first pass has ended and nothing else is due: no pass in flight for a
    // while (the folder watcher reports the database's creation).
    static void settle(UsageStore& store) {
        ASSERT_TRUE(spinUntil([&] { return store.hasDatabase() || store.lastError(); }));
        for (int quiet = 0; quiet < 30;) {
            spinFor(20ms);
            quiet = store.isRefreshInFlight() ? 0 : quiet + 1;
        }
    }

    // One assistant turn `minute` minutes past 14:00 on 17 December 2026, its ids made from `id`.
    static std::string assistantLine(int minute, const std::string& id) {
        return "{\"sessionId\":\"s1\",\"type\":\"assistant\",\"timestamp\":\"2026-12-17T14:0" + std::to_string(minute) +
               ":00Z\",\"requestId\":\"req_" + id + "\",\"message\":{\"id\":\"msg_" + id +
               "\",\"model\":\"claude-opus-4-6\",\"usage\":{\"input_tokens\":3,\"output_tokens\":5}}}\n";
    }
    // Makes usage.db with a trigger named `name` that runs `body` before every event row it stores.
    void onEventInserts(const std::string& name, const std::string& body) {
        { IngestStore created(support / "usage.db"); }
        SQLiteDB((support / "usage.db").string())
            .exec("CREATE TRIGGER " + name + " BEFORE INSERT ON usage_event BEGIN " + body + " END;");
    }
    static constexpr const char* kFailInsert = "SELECT abs(-9223372036854775807 - 1);"; // integer overflow
    static constexpr const char* kSlowInsert =
        "SELECT count(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c WHERE x<3000000) SELECT x FROM c);";

    void writeGauge(double sessionPercent) {
        GaugeReading r;
        r.capturedAt = t0.secondsSince1970() - 30;
        r.source = "statusLine";
        r.windows["five_hour"] = GaugeWindow{sessionPercent, t0.secondsSince1970() + 3600};
        testing::writeFile(support / "gauge.tmp", *r.encode());
        std::filesystem::rename(support / "gauge.tmp", support / "gauge.json");
    }
};

TEST_F(UsageStoreTest, WithoutLogsTheFirstPassReadsNoLogsFoundAndStillPublishes) {
    UsageStore store(options(false));
    EXPECT_EQ(store.readiness(), UsageStore::Readiness::warmingUp);
    EXPECT_EQ(store.snapshot(), UsageSnapshot::warmingUp(t0));
    QSignalSpy snapshots(&store, &UsageStore::snapshotChanged);
    settle(store);
    EXPECT_EQ(store.readiness(), UsageStore::Readiness::noLogsFound);
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_EQ(store.snapshot().generatedAt, t0);
    EXPECT_NE(store.snapshot(), UsageSnapshot::warmingUp(t0));
    EXPECT_GE(snapshots.count(), 1);
    EXPECT_TRUE(std::filesystem::exists(support / "usage.db"));
    EXPECT_TRUE(std::filesystem::exists(support / "notification-state.json"));
    EXPECT_EQ(store.notificationAuthorization(), NotificationAuthorization::authorized);
}

TEST_F(UsageStoreTest, RealLogsMakeTheStoreReady) {
    BRIMWELL_REAL_LOGS_OR_SKIP(samples);
    testing::copyRealLogs(samples, logs / "sample");
    clockNow = Date::since1970(2'000'000'000);
    UsageStore store(options(false));
    settle(store);
    EXPECT_EQ(store.readiness(), UsageStore::Readiness::ready);
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_FALSE(store.snapshot().calendar.empty());
    // What the first sync left for later is done right after it, not at the next pass.
    EXPECT_TRUE(spinUntil([&] {
        SQLiteDB db((support / "usage.db").string());
        auto indexes = db.prepare("SELECT count(*) FROM sqlite_master WHERE name IN ('ix_event_file','ux_event_response');");
        return indexes->step() && indexes->columnInt64(0) == 2;
    }));
}

// The popover shows the first-run card for "ready" beside a snapshot without meters; with a
// long history the first snapshot takes a while, and that card must not flash up meanwhile.
TEST_F(UsageStoreTest, ReadinessStaysWarmingUpUntilTheFirstSnapshotIsPublished) {
    BRIMWELL_REAL_LOGS_OR_SKIP(samples);
    testing::copyRealLogs(samples, logs / "sample");
    probe->close();
    UsageStore store(options());
    std::vector<std::pair<UsageStore::Readiness, std::string>> seen; // readiness, headline shown then
    QObject::connect(&store, &UsageStore::readinessChanged,
                     [&] { seen.emplace_back(store.readiness(), store.snapshot().verdict.headline); });
    ASSERT_TRUE(spinUntil([&] { return probe->calls == 1; }));
    spinFor(100ms); // the ingest's results are back on the main thread; the engine is held
    EXPECT_EQ(store.readiness(), UsageStore::Readiness::warmingUp);
    EXPECT_EQ(store.snapshot(), UsageSnapshot::warmingUp(t0));
    probe->open();
    settle(store);
    EXPECT_EQ(store.readiness(), UsageStore::Readiness::ready);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::make_pair(UsageStore::Readiness::ready, std::string("pass 0")));
}

// A first sync shows its events before storing them; should storing fail, the error shows
// beside them, whichever of the two reaches the main thread first.
TEST_F(UsageStoreTest, AFirstPassWhoseEventsCannotBeStoredShowsThemAndTheError) {
    testing::writeFile(logs / "p" / "a.jsonl", assistantLine(1, "a") + assistantLine(2, "b"));
    onEventInserts("broken", kFailInsert);
    probe->close();
    UsageStore store(options());
    ASSERT_TRUE(spinUntil([&] { return probe->calls == 1; }));
    spinFor(200ms); // the failure to store is back on the main thread before the snapshot
    probe->open();
    settle(store);
    EXPECT_EQ(probe->input(0).events->size(), 2u);
    EXPECT_EQ(store.readiness(), UsageStore::Readiness::ready);
    ASSERT_TRUE(store.lastError());
    EXPECT_NE(store.lastError()->find("integer overflow"), std::string::npos) << *store.lastError();
    EXPECT_EQ(IngestStore(support / "usage.db").eventSpan().count, 0);
}

// A pass shows the events of a first sync while its rows are stored. An error from a pass
// that could not store them stays on screen meanwhile, and goes once a pass has stored them.
TEST_F(UsageStoreTest, AStoringErrorStaysUntilThePassThatStoresTheRowsEnds) {
    testing::writeFile(logs / "p" / "a.jsonl", assistantLine(1, "a"));
    const auto db = support / "usage.db";
    // Storing takes a while (longer than the snapshot), then fails.
    onEventInserts("broken", std::string(kSlowInsert) + " " + kFailInsert);
    UsageStore store(options(false));
    std::vector<std::optional<std::string>> shownAtPublish;
    QObject::connect(&store, &UsageStore::passFinished, [&] { shownAtPublish.push_back(store.lastError()); });
    ASSERT_TRUE(spinUntil([&] { return store.lastError().has_value(); }, 20s));
    EXPECT_NE(store.lastError()->find("integer overflow"), std::string::npos) << *store.lastError();

    shownAtPublish.clear();
    store.refresh();
    ASSERT_TRUE(spinUntil([&] { return !shownAtPublish.empty(); }, 20s));
    EXPECT_TRUE(shownAtPublish[0]) << "the next pass's snapshot cleared the error before its rows were stored";

    // Once the database can take the rows, the error goes when they are in.
    ASSERT_TRUE(spinUntil([&] {
        try {
            SQLiteDB(db.string()).exec("DROP TRIGGER IF EXISTS broken;");
            return true;
        } catch (const SQLiteError&) {
            return false; // a pass is storing
        }
    }, 20s));
    shownAtPublish.clear();
    store.refresh();
    ASSERT_TRUE(spinUntil([&] { return !shownAtPublish.empty() && !store.lastError(); }, 20s));
    settle(store);
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_EQ(store.readiness(), UsageStore::Readiness::ready);
}

// The app may quit while a first sync still stores the events it shows: the rows are in when
// the store is gone.
TEST_F(UsageStoreTest, AStoreDestroyedWhileItStoresAFirstSyncKeepsTheRows) {
    testing::writeFile(logs / "p" / "a.jsonl", assistantLine(1, "a"));
    const auto db = support / "usage.db";
    onEventInserts("slow", kSlowInsert);
    {
        UsageStore store(options(false));
        ASSERT_TRUE(spinUntil([&] { return store.readiness() == UsageStore::Readiness::ready; }, 20s));
    }
    EXPECT_EQ(IngestStore(db).eventSpan().count, 1);
}

TEST_F(UsageStoreTest, LogsWithoutUsageAreNoUsageYet) {
    testing::writeFile(logs / "p" / "a.jsonl", "{\"type\":\"user\"}\n");
    UsageStore store(options());
    settle(store);
    EXPECT_EQ(store.readiness(), UsageStore::Readiness::noUsageYet);
}

TEST_F(UsageStoreTest, RequestsDuringAPassCollapseIntoExactlyOneMore) {
    UsageStore store(options());
    settle(store);

    for (int requestsDuringPass : {5, 0}) {
        const int before = probe->calls;
        probe->close();
        store.refresh();
        ASSERT_TRUE(spinUntil([&] { return probe->calls == before + 1; }));
        for (int i = 0; i < requestsDuringPass; ++i) store.refresh();
        EXPECT_TRUE(store.isRefreshInFlight());
        spinFor(50ms); // the held pass must not let another one start beside it
        EXPECT_EQ(probe->calls, before + 1);
        probe->open();
        ASSERT_TRUE(spinUntil([&] { return !store.isRefreshInFlight(); }));
        spinFor(100ms);
        EXPECT_EQ(probe->calls, before + 1 + (requestsDuringPass > 0 ? 1 : 0)) << requestsDuringPass;
    }
    EXPECT_EQ(probe->maxRunning, 1);
}

// The refresh button's spinner stops at `done`. Pressed during a pass, it waits for the pass
// that reads the logs after the press, not for the one that was already under way.
TEST_F(UsageStoreTest, ARefreshAskedDuringAPassIsDoneOnceThePassAfterItHasPublished) {
    UsageStore store(options());
    settle(store);
    const int before = probe->calls;
    probe->close();
    int runningPassDone = 0;
    store.refresh([&] { ++runningPassDone; });
    ASSERT_TRUE(spinUntil([&] { return probe->calls == before + 1; }));
    std::vector<std::string> shownAtDone;
    store.refresh([&] { shownAtDone.push_back(store.snapshot().verdict.headline); });
    spinFor(50ms);
    EXPECT_TRUE(shownAtDone.empty()) << "done before the pass it asked for ran";
    probe->open();
    ASSERT_TRUE(spinUntil([&] { return !shownAtDone.empty() && !store.isRefreshInFlight(); }));
    spinFor(50ms);
    EXPECT_EQ(runningPassDone, 1);
    EXPECT_EQ(shownAtDone, std::vector<std::string>{"pass " + std::to_string(before + 1)});
}

TEST_F(UsageStoreTest, ADeletedOrBrokenGaugeKeepsTheLastGoodReading) {
    std::filesystem::create_directories(support);
    writeGauge(42);
    UsageStore store(options());
    settle(store);
    const int first = probe->calls - 1;
    ASSERT_TRUE(probe->input(first).gauge);
    const GaugeReading good = *probe->input(first).gauge;
    EXPECT_EQ(good.windows.at("five_hour").usedPercentage, 42);

    std::filesystem::remove(support / "gauge.json");
    settle(store);
    store.refresh();
    settle(store);
    EXPECT_EQ(probe->input(probe->calls - 1).gauge, good);

    testing::writeFile(support / "gauge.json", "{\"capturedAt\": 17");
    store.refresh();
    settle(store);
    EXPECT_EQ(probe->input(probe->calls - 1).gauge, good);
    EXPECT_EQ(store.lastGoodGauge(), good);
}

TEST_F(UsageStoreTest, AStartRemovesTheScratchFilesOfStatusLineHelpersThatAreGone) {
    std::filesystem::create_directories(support);
    const auto gone = support / ".gauge.2147483647.tmp"; // above any process identifier
    const auto running = support / (".gauge." + std::to_string(::getppid()) + ".tmp");
    for (const auto& file : {gone, running}) testing::writeFile(file, "{\"capturedAt\":");
    UsageStore store(options());
    settle(store);
    EXPECT_FALSE(std::filesystem::exists(gone));
    EXPECT_TRUE(std::filesystem::exists(running));
}

TEST_F(UsageStoreTest, AReplacedGaugeFileStartsAPassByItself) {
    UsageStore store(options());
    settle(store);
    const int before = probe->calls;
    writeGauge(77);
    ASSERT_TRUE(spinUntil([&] { return probe->calls > before && !store.isRefreshInFlight(); }));
    ASSERT_TRUE(store.lastGoodGauge());
    EXPECT_EQ(store.lastGoodGauge()->windows.at("five_hour").usedPercentage, 77);
}

TEST_F(UsageStoreTest, DemoGaugeStandsInUntilARealReadingDecodes) {
    auto o = options();
    o.demoGauge = true;
    UsageStore store(std::move(o));
    settle(store);
    auto gauge = probe->input(0).gauge;
    ASSERT_TRUE(gauge);
    EXPECT_EQ(*gauge, UsageStore::demoGauge(t0));
    EXPECT_EQ(gauge->windows.at("five_hour").resetsAt, t0.secondsSince1970() + 9000);
    EXPECT_EQ(gauge->windows.at("seven_day_opus").usedPercentage, 74);

    clockNow = t0 + 600; // built afresh each pass, so its resets stay ahead
    store.refresh();
    settle(store);
    EXPECT_EQ(probe->input(probe->calls - 1).gauge, UsageStore::demoGauge(t0 + 600));

    writeGauge(12);
    settle(store);
    std::filesystem::remove(support / "gauge.json");
    settle(store);
    store.refresh();
    settle(store);
    EXPECT_EQ(probe->input(probe->calls - 1).gauge->windows.at("five_hour").usedPercentage, 12);
}

TEST_F(UsageStoreTest, TheLoopRunsAgainAfterItsIntervalWithoutOverlapping) {
    auto o = options();
    o.loopInterval = 150ms;
    UsageStore store(std::move(o));
    ASSERT_TRUE(spinUntil([&] { return probe->calls >= 4; }));
    EXPECT_EQ(probe->maxRunning, 1);
    EXPECT_EQ(store.lastError(), std::nullopt);
}

TEST_F(UsageStoreTest, NotificationPermissionIsMirroredWhenReRead) {
    UsageStore store(options());
    EXPECT_EQ(store.notificationAuthorization(), NotificationAuthorization::authorized);
    QSignalSpy changes(&store, &UsageStore::notificationAuthorizationChanged);
    notes->answer = NotificationAuthorization::denied;
    bool done = false;
    store.refreshNotificationAuthorization([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(store.notificationAuthorization(), NotificationAuthorization::denied);
    EXPECT_EQ(changes.count(), 1);

    store.sendTestNotification(); // the settings window offers it only when allowed; the store does not check
    ASSERT_EQ(notes->posted.size(), 1u);
    EXPECT_EQ(notes->posted[0].identifier, "vrx-test-1797518000");
}

TEST_F(UsageStoreTest, AStoreDestroyedWhileItsPassRunsLeavesNothingBehind) {
    probe->close();
    // The snapshot thread is held inside the pass and let go only while the store is being
    // destroyed, so its result arrives for a store that is gone.
    std::thread releaser([p = probe] {
        for (int i = 0; i < 1000 && p->calls == 0; ++i) std::this_thread::sleep_for(10ms);
        std::this_thread::sleep_for(100ms);
        p->open();
    });
    {
        UsageStore store(options());
        EXPECT_TRUE(spinUntil([&] { return probe->calls == 1; }));
    }
    releaser.join();
    spinFor(200ms);
    EXPECT_EQ(probe->running, 0);
}

TEST(UsageStoreDemoGauge, OnlyExactlyOneAsksForIt) {
    const std::vector<std::pair<const char*, bool>> cases{
        {"1", true}, {nullptr, false}, {"", false}, {"0", false}, {"01", false},
        {" 1", false}, {"1 ", false}, {"yes", false}, {"true", false},
    };
    for (const auto& [value, wanted] : cases)
        EXPECT_EQ(UsageStore::demoGaugeRequested(value), wanted) << (value ? value : "(unset)");
}

TEST_F(UsageStoreTest, ALearnedSessionCapIsHeldThroughPassesWithoutOne) {
    probe->capsToReturn = {std::nullopt, 5.5, std::nullopt, 7.0};
    UsageStore store(options());
    settle(store);
    for (int i = probe->calls; i < 4; ++i) {
        store.refresh();
        settle(store);
    }
    ASSERT_GE(probe->calls, 4);
    EXPECT_EQ(probe->input(0).heldSessionCap, std::nullopt);
    EXPECT_EQ(probe->input(1).heldSessionCap, std::nullopt);
    EXPECT_EQ(probe->input(2).heldSessionCap, 5.5);
    EXPECT_EQ(probe->input(3).heldSessionCap, 5.5);
    EXPECT_EQ(store.heldSessionCap(), 7.0);
}

TEST_F(UsageStoreTest, ADatabaseThatCannotOpenShowsItsErrorUntilRefreshOpensItAgain) {
    testing::writeFile(support, "a file where the support folder should be");
    UsageStore store(options());
    ASSERT_TRUE(spinUntil([&] { return store.lastError().has_value(); }));
    EXPECT_FALSE(store.hasDatabase());
    EXPECT_EQ(store.readiness(), UsageStore::Readiness::warmingUp);
    EXPECT_EQ(store.snapshot(), UsageSnapshot::warmingUp(t0));
    const auto text = *store.lastError();
    EXPECT_NE(text.find("support"), std::string::npos) << text;

    // A pass without a database does nothing.
    store.refresh();
    spinFor(100ms);
    EXPECT_EQ(probe->calls, 0);
    EXPECT_EQ(store.lastError(), text);

    std::filesystem::remove(support);
    store.refreshNow();
    EXPECT_TRUE(store.isRefreshing());
    ASSERT_TRUE(spinUntil([&] { return probe->calls > 0 && !store.isRefreshInFlight(); }));
    EXPECT_TRUE(store.hasDatabase());
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_EQ(store.readiness(), UsageStore::Readiness::noLogsFound);
    ASSERT_TRUE(spinUntil([&] { return !store.isRefreshing(); }));
}

TEST_F(UsageStoreTest, ADatabaseThatIsNoFileIsNeverOpened) {
    ::alarm(20); // a blocked open() ends the program instead of hanging the suite
    std::filesystem::create_directories(support);
    ASSERT_EQ(::mkfifo((support / "usage.db").c_str(), 0600), 0);
    {
        UsageStore store(options());
        ASSERT_TRUE(spinUntil([&] { return store.lastError().has_value(); }));
        EXPECT_EQ(*store.lastError(), "cannot open " + (support / "usage.db").string() + ": not a regular file");
        EXPECT_FALSE(store.hasDatabase());
    }
    ::alarm(0);
    EXPECT_EQ(std::filesystem::symlink_status(support / "usage.db").type(), std::filesystem::file_type::fifo);
}

TEST_F(UsageStoreTest, TheLoopKeepsTryingADatabaseThatCouldNotOpen) {
    testing::writeFile(support, "a file where the support folder should be");
    auto o = options();
    o.loopInterval = 150ms;
    UsageStore store(std::move(o));
    ASSERT_TRUE(spinUntil([&] { return store.lastError().has_value(); }));
    spinFor(400ms); // a few failed tries: still warming up, still the error
    EXPECT_FALSE(store.hasDatabase());
    EXPECT_TRUE(store.lastError());
    EXPECT_EQ(store.readiness(), UsageStore::Readiness::warmingUp);

    std::filesystem::remove(support);
    ASSERT_TRUE(spinUntil([&] { return store.hasDatabase() && probe->calls > 0 && !store.isRefreshInFlight(); }));
    EXPECT_EQ(store.lastError(), std::nullopt);
    EXPECT_EQ(store.readiness(), UsageStore::Readiness::noLogsFound);
}

// The room the steps of a database upgrade need, told by a stand-in: an upgrade without it is
// said and not started, and tried again by the loop; a compaction without it is said while
// the passes go on, until one finds the room.
TEST_F(UsageStoreTest, AnUpgradeOnAFullDiskSaysWhatItNeedsUntilThereIsRoom) {
    std::atomic<std::uint64_t> room{0};
    platform::setDiskSpaceSource([&](const std::filesystem::path&) {
        return std::optional<platform::DiskSpace>(platform::DiskSpace{room.load(), "/test-disk"});
    });
    struct SystemBack {
        ~SystemBack() { platform::setDiskSpaceSource({}); }
    } systemBack;
    testing::writeFile(logs / "p" / "a.jsonl", assistantLine(1, "1") + assistantLine(2, "2"));
    const auto db = support / "usage.db";
    {
        IngestStore created(db);
        created.sync({logs / "p" / "a.jsonl"});
    }
    testing::toPathLayout(db);
    auto o = options();
    o.loopInterval = 150ms;
    {
        UsageStore store(std::move(o));
        ASSERT_TRUE(spinUntil([&] { return store.lastError().has_value(); }));
        EXPECT_TRUE(store.lastError()->starts_with("Upgrading usage.db needs ")) << *store.lastError();
        EXPECT_TRUE(store.lastError()->ends_with(" MB free on /test-disk (0 MB free now)")) << *store.lastError();
        EXPECT_FALSE(store.hasDatabase());
        room = 10'000'000'000;
        ASSERT_TRUE(spinUntil([&] { return store.hasDatabase() && probe->calls > 0 && !store.isRefreshInFlight(); }));
        EXPECT_EQ(store.lastError(), std::nullopt);
        EXPECT_EQ(store.readiness(), UsageStore::Readiness::ready);
    }

    // An upgrade whose compaction found no room: pages freed, and the flag.
    SQLiteDB(db.string())
        .exec("CREATE TABLE old AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
              "SELECT randomblob(4000) FROM n; DROP TABLE old;"
              "INSERT INTO meta(key,value) VALUES('compact_pending','1');");
    room = 0;
    const int before = probe->calls; // the first store's passes count on the same probe
    UsageStore store(options());
    ASSERT_TRUE(spinUntil([&] { return probe->calls > before && !store.isRefreshInFlight(); }));
    ASSERT_TRUE(store.lastError());
    EXPECT_TRUE(store.lastError()->starts_with("Shrinking usage.db after its upgrade needs ")) << *store.lastError();
    EXPECT_EQ(store.readiness(), UsageStore::Readiness::ready);
    room = 10'000'000'000;
    const int shrinking = probe->calls;
    store.refresh();
    ASSERT_TRUE(spinUntil([&] { return probe->calls > shrinking && !store.isRefreshInFlight(); }));
    EXPECT_EQ(store.lastError(), std::nullopt);
}

TEST_F(UsageStoreTest, APassWhoseNewLinesFindNoRoomShowsTheStoredHistoryAndSaysWhy) {
    struct Case {
        const char* name;
        std::uint64_t room; // when the app starts
    };
    const Case cases[] = {{"little room", 100'000}, {"no room", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two events stored, then a long stretch of use written while the app was away.
        auto o = options();
        o.support = scratch / c.name / "support";
        o.logsRoot = scratch / c.name / "projects";
        const auto log = *o.logsRoot / "p" / "a.jsonl";
        testing::writeFile(log, assistantLine(1, "1") + assistantLine(2, "2"));
        {
            IngestStore created(o.support / "usage.db");
            created.sync({log});
            created.finishFirstSync();
        }
        std::string more;
        for (int i = 0; i < 2'000; ++i)
            more += "{\"sessionId\":\"s1\",\"type\":\"assistant\",\"timestamp\":\"2026-12-17T15:00:00Z\",\"requestId\":"
                    "\"req_n" + std::to_string(i) + "\",\"message\":{\"id\":\"msg_n" + std::to_string(i) +
                    "\",\"model\":\"claude-opus-4-6\",\"usage\":{\"input_tokens\":3,\"output_tokens\":5}}}\n";
        testing::appendFile(log, more);

        testing::SmallDisk disk(c.room);
        const int before = probe->calls;
        UsageStore store(std::move(o));
        ASSERT_TRUE(spinUntil([&] { return probe->calls > before && !store.isRefreshInFlight(); }));
        EXPECT_EQ(store.lastError(), "No room on /small-disk to store new use (0 MB free)");
        EXPECT_EQ(store.readiness(), UsageStore::Readiness::ready);
        EXPECT_EQ(probe->input(probe->calls - 1).events->size(), 2u) << "the stored history";

        // The user makes room: the next pass stores what waited.
        disk.setRoom(20'000'000);
        const int waited = probe->calls;
        store.refresh();
        ASSERT_TRUE(spinUntil([&] { return probe->calls > waited && !store.isRefreshInFlight(); }));
        EXPECT_EQ(store.lastError(), std::nullopt);
        EXPECT_EQ(probe->input(probe->calls - 1).events->size(), 2'002u);
    }
}

TEST_F(UsageStoreTest, AFirstPassWithoutRoomShowsTheLogsAtEveryPassAndSaysWhyTheyAreNotStored) {
    testing::writeFile(logs / "p" / "a.jsonl", assistantLine(1, "1") + assistantLine(2, "2"));
    { IngestStore created(support / "usage.db"); }
    // Room for reading the logs' lines in, not for storing them.
    testing::SmallDisk disk(150'000);
    UsageStore store(options());
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("pass " + std::to_string(pass));
        const int before = probe->calls;
        if (pass > 0) store.refresh();
        // The storing ends after the snapshot of what was handed over is out, or before.
        ASSERT_TRUE(spinUntil([&] { return probe->calls > before && !store.isRefreshInFlight() && store.lastError(); }));
        EXPECT_EQ(store.lastError(), "No room on /small-disk to store new use (0 MB free)");
        EXPECT_EQ(probe->input(probe->calls - 1).events->size(), 2u) << "the logs' events, handed over";
    }
}

TEST_F(UsageStoreTest, RefreshButtonIsIgnoredDuringItsHoldAndOnlyMarksAPassInFlight) {
    UsageStore store(options());
    settle(store);
    QSignalSpy refreshing(&store, &UsageStore::isRefreshingChanged);
    const int before = probe->calls;
    probe->close();
    store.refreshNow();
    ASSERT_TRUE(spinUntil([&] { return probe->calls == before + 1; }));
    store.refreshNow(); // still refreshing: ignored
    store.refresh();    // the loop or the watcher: one more pass
    probe->open();
    ASSERT_TRUE(spinUntil([&] { return !store.isRefreshing(); }));
    EXPECT_EQ(refreshing.count(), 2);
    settle(store);
    EXPECT_EQ(probe->calls, before + 2);
}

TEST_F(UsageStoreTest, ShimActionsReportWithTheirTexts) {
    UsageStore store(options());
    settle(store);
    store.installShim();
    EXPECT_EQ(store.lastError(), "Shim not found — build the app with Scripts/make-app");
    EXPECT_EQ(store.installState(), StatusLineInstaller::State::notInstalled);

    // The bundle is looked at when the user installs, not when the store was built: a
    // helper laid into it later is found.
    auto o = options();
    const auto app = scratch / "Brimwell.app";
    testing::writeFile(app / "Contents" / "bundle.json", R"({"identifier": "io.brimwell.Test"})");
    const auto bundle = AppBundle::containing(app / "Contents" / "MacOS" / "Brimwell");
    ASSERT_TRUE(bundle);
    o.bundledShim = [b = *bundle] { return b.bundledShim(); };
    UsageStore bundled(std::move(o));
    settle(bundled);
    bundled.installShim();
    EXPECT_EQ(bundled.lastError(), "Shim not found — build the app with Scripts/make-app");
    const auto helper = app / "Contents" / "Helpers" / "brimwell-statusline";
    testing::writeFile(helper, "#!/bin/sh\n");
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);

    testing::writeFile(scratch / "claude" / "settings.json", "{ not json");
    bundled.installShim();
    ASSERT_TRUE(bundled.lastError());
    EXPECT_EQ(bundled.lastError()->rfind("Install failed: ", 0), 0u) << *bundled.lastError();
    EXPECT_EQ(bundled.installState(), StatusLineInstaller::State::notInstalled);

    testing::writeFile(scratch / "claude" / "settings.json", "{}");
    bundled.installShim();
    EXPECT_EQ(bundled.lastError(), std::nullopt);
    EXPECT_EQ(bundled.installState(), StatusLineInstaller::State::installed);

    testing::writeFile(scratch / "claude" / "settings.json", "[]");
    bundled.uninstallShim();
    ASSERT_TRUE(bundled.lastError());
    EXPECT_EQ(bundled.lastError()->rfind("Uninstall failed: ", 0), 0u) << *bundled.lastError();
    EXPECT_EQ(bundled.installState(), StatusLineInstaller::State::installed);
}

TEST_F(UsageStoreTest, PreviewStoreShowsItsSnapshotAndNeverChanges) {
    auto preview = UsageSnapshot::warmingUp(t0);
    preview.verdict.headline = "preview";
    UsageStore store(preview, StatusLineInstaller::State::conflict, UsageStore::Readiness::ready, true, options());
    QSignalSpy any(&store, &UsageStore::snapshotChanged);
    EXPECT_EQ(store.snapshot(), preview);
    EXPECT_EQ(store.sampleSnapshot(), preview);
    EXPECT_TRUE(store.isShowingSample());
    EXPECT_EQ(store.installState(), StatusLineInstaller::State::conflict);
    EXPECT_EQ(store.readiness(), UsageStore::Readiness::ready);
    spinFor(300ms);
    EXPECT_EQ(any.count(), 0);
    EXPECT_EQ(probe->calls, 0);
    EXPECT_FALSE(std::filesystem::exists(support / "usage.db"));
    EXPECT_EQ(notes->requests, 1); // it still has a whole coordinator
}

TEST_F(UsageStoreTest, APreviewStoreStartsNoThreads) {
    // The screenshot dump makes five of them; none ever has work for a thread.
    auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"), std::filesystem::directory_iterator());
    };
    const auto before = threads();
    {
        UsageStore store(UsageSnapshot::warmingUp(t0), StatusLineInstaller::State::installed, UsageStore::Readiness::ready,
                         false, options());
        EXPECT_EQ(threads(), before);
    }
    EXPECT_EQ(threads(), before);
}

TEST_F(UsageStoreTest, EqualAssignmentsStaySilent) {
    UsageStore store(options());
    settle(store);
    QSignalSpy samples(&store, &UsageStore::sampleSnapshotChanged);
    QSignalSpy snapshots(&store, &UsageStore::snapshotChanged);
    QSignalSpy readiness(&store, &UsageStore::readinessChanged);
    QSignalSpy errors(&store, &UsageStore::lastErrorChanged);
    const auto sample = UsageSnapshot::warmingUp(t0 - 5);
    store.setSampleSnapshot(sample);
    store.setSampleSnapshot(sample);
    EXPECT_EQ(samples.count(), 1);
    EXPECT_EQ(store.shownSnapshot(), sample);
    store.setSampleSnapshot(std::nullopt);
    EXPECT_EQ(samples.count(), 2);

    // The probe names each pass in its headline; a fixed one makes equal snapshots.
    auto o = options();
    o.computeSnapshot = [](const UsageStore::SnapshotInput&, Date now) { return UsageSnapshot::warmingUp(now); };
    UsageStore fixed(std::move(o));
    settle(fixed);
    QSignalSpy fixedSnapshots(&fixed, &UsageStore::snapshotChanged);
    QSignalSpy passes(&fixed, &UsageStore::passFinished);
    fixed.refresh();
    ASSERT_TRUE(spinUntil([&] { return passes.count() == 1; }));
    EXPECT_EQ(fixedSnapshots.count(), 0);
    EXPECT_EQ(readiness.count(), 0);
    EXPECT_EQ(errors.count(), 0);
}

} // namespace
} // namespace brimwell
