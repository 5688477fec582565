/*
 * Checks GaugeWatcher, which watches the folder holding a gauge path and calls its callback once a
 * burst of entry changes there has settled. CallLog records the time of each call under a mutex,
 * because the calls arrive while the test thread is blocked in waitFor or sleeping. waitFor waits
 * until a count is reached or three seconds pass. The tests cover debouncing, which changes count,
 * the ignore predicate, creating the folder on start, and destruction while a call is pending or
 * from inside the callback.
 */
#include "UsageGauge/GaugeWatcher.hpp"

#include "Support/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace brimwell {
namespace {

using Clock = std::chrono::steady_clock;

// Counts onChange calls and lets a test wait for the n-th one.
class CallLog {
public:
    std::function<void()> callback() {
        return [this] {
            std::lock_guard lock(mutex_);
            times_.push_back(Clock::now());
            changed_.notify_all();
        };
    }
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = 3s) {
        std::unique_lock lock(mutex_);
        // The predicate also covers calls made before the wait began and spurious wakeups.
        return changed_.wait_for(lock, timeout, [&] { return times_.size() >= count; });
    }
    std::size_t count() {
        std::lock_guard lock(mutex_);
        return times_.size();
    }
    Clock::time_point time(std::size_t i) {
        std::lock_guard lock(mutex_);
        // at() throws when fewer than i + 1 calls have been logged.
        return times_.at(i);
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Clock::time_point> times_;
};

// Writing a temporary file, renaming it over gauge.json and writing another file form one burst.
// The single call comes no sooner than 190 ms after the first change, and 400 ms more bring no
// second call.
TEST(GaugeWatcher, BurstOfChangesGivesOneCallAfterTheDelay) {
    testing::ScratchFolder scratch;
    fs::path support = scratch / "support";
    fs::create_directories(support);
    CallLog log;
    GaugeWatcher watcher(support / "gauge.json", log.callback());
    watcher.start();

    // What one helper run does: temporary file, replace, nothing left behind.
    auto first = Clock::now();
    testing::writeFile(support / ".gauge.512.tmp", "{}");
    fs::rename(support / ".gauge.512.tmp", support / "gauge.json");
    testing::writeFile(support / "statusline-install.json", "{}");

    ASSERT_TRUE(log.waitFor(1));
    EXPECT_GE(log.time(0) - first, 190ms);
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(log.count(), 1u);
}

// A change after a call has been made must start a new burst instead of being folded into the one
// already reported.
TEST(GaugeWatcher, ChangeAfterACallStartsANewBurst) {
    testing::ScratchFolder scratch;
    CallLog log;
    GaugeWatcher watcher(scratch / "gauge.json", log.callback());
    watcher.start();

    testing::writeFile(scratch / "a", "1");
    ASSERT_TRUE(log.waitFor(1));
    testing::writeFile(scratch / "b", "2");
    ASSERT_TRUE(log.waitFor(2));
}

// waitFor(i + 1) checks the running total, so each change must add at least one call. Moving the
// folder comes last because afterwards support no longer exists where the other cases write.
TEST(GaugeWatcher, EveryKindOfEntryChangeCounts) {
    testing::ScratchFolder scratch;
    fs::path support = scratch / "support";
    fs::create_directories(support / "bin");
    testing::writeFile(support / "usage.db", "");
    testing::writeFile(support / "old-name", "");
    testing::writeFile(support / "leaving", "");
    testing::writeFile(scratch / "arriving", "");

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"file created", [&] { testing::writeFile(support / "usage.db-wal", ""); }},
        {"file removed", [&] { fs::remove(support / "usage.db-wal"); }},
        {"renamed inside", [&] { fs::rename(support / "old-name", support / "new-name"); }},
        {"moved out", [&] { fs::rename(support / "leaving", scratch / "left"); }},
        {"moved in", [&] { fs::rename(scratch / "arriving", support / "arrived"); }},
        {"folder created", [&] { fs::create_directory(support / "cache"); }},
        {"watched folder itself moved", [&] { fs::rename(support, scratch / "moved"); }},
    };
    CallLog log;
    GaugeWatcher watcher(support / "gauge.json", log.callback());
    watcher.start();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        cases[i].change();
        EXPECT_TRUE(log.waitFor(i + 1));
    }
}

// Rewriting contents, appending and changing permissions leave the set of entries unchanged and
// must give no call within 500 ms.
TEST(GaugeWatcher, InPlaceRewritesGiveNoCall) {
    testing::ScratchFolder scratch;
    testing::writeFile(scratch / "notification-state.json", "{\"fsm\":1}");
    testing::writeFile(scratch / "usage.db-wal", "");
    CallLog log;
    GaugeWatcher watcher(scratch / "gauge.json", log.callback());
    watcher.start();

    testing::writeFile(scratch / "notification-state.json", "{\"fsm\":2,\"thresholds\":{}}");
    {
        std::ofstream wal(scratch / "usage.db-wal", std::ios::app);
        wal << "page";
    }
    fs::permissions(scratch / "usage.db-wal", fs::perms::owner_read | fs::perms::owner_write);
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(log.count(), 0u);

    // The watcher was live all along: an entry change is still seen.
    fs::remove(scratch / "usage.db-wal");
    EXPECT_TRUE(log.waitFor(1));
}

// The predicate is given bare entry names and matches both the temporary and the final name of the
// state write. Three write-and-rename rounds and a removal therefore stay silent, while the
// gauge's own rename still gives a call.
TEST(GaugeWatcher, EntriesItIsToldToIgnoreGiveNoCall) {
    testing::ScratchFolder scratch;
    CallLog log;
    GaugeWatcher watcher(scratch / "gauge.json", log.callback(),
                         [](std::string_view name) { return name == "state.json" || name.starts_with(".state."); });
    watcher.start();

    // What the app's own state write does after every pass: write beside, rename over.
    for (int i = 0; i < 3; ++i) {
        testing::writeFile(scratch / ".state.77.tmp", std::to_string(i));
        fs::rename(scratch / ".state.77.tmp", scratch / "state.json");
    }
    fs::remove(scratch / "state.json");
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(log.count(), 0u);

    testing::writeFile(scratch / ".gauge.78.tmp", "{}");
    fs::rename(scratch / ".gauge.78.tmp", scratch / "gauge.json");
    EXPECT_TRUE(log.waitFor(1));
}

// start() creates the missing nested folders before watching them.
TEST(GaugeWatcher, MissingFolderIsCreatedAndWatched) {
    testing::ScratchFolder scratch;
    fs::path support = scratch / "Library/Application Support/Brimwell";
    CallLog log;
    GaugeWatcher watcher(support / "gauge.json", log.callback());
    EXPECT_FALSE(fs::exists(support));
    watcher.start();
    EXPECT_TRUE(fs::is_directory(support));
    testing::writeFile(support / "gauge.json", "{}");
    EXPECT_TRUE(log.waitFor(1));
}

// A file sits where a parent folder would be, so start() cannot create it. Calling start() twice
// must not throw, and rewriting the blocker gives no call.
TEST(GaugeWatcher, FolderThatCannotBeMadeLeavesItSilent) {
    testing::ScratchFolder scratch;
    testing::writeFile(scratch / "blocker", "a file where the folder should be");
    CallLog log;
    GaugeWatcher watcher(scratch / "blocker/support/gauge.json", log.callback());
    watcher.start();
    watcher.start();
    testing::writeFile(scratch / "blocker", "rewritten");
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(log.count(), 0u);
}

// Leaving the block destroys the watcher while its delayed call is still pending, and 400 ms later
// none may have arrived.
TEST(GaugeWatcher, NoCallAfterDestruction) {
    testing::ScratchFolder scratch;
    CallLog log;
    {
        GaugeWatcher watcher(scratch / "gauge.json", log.callback());
        watcher.start();
        testing::writeFile(scratch / "gauge.json", "{}");
        // Let the event reach the watcher so a call is pending when it goes away.
        std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(log.count(), 0u);
}

// The callback destroys its own watcher before logging, which must neither hang nor crash. The
// later write then gives no second call. logCall is a copy held outside the watcher.
TEST(GaugeWatcher, MayBeDestroyedFromItsOwnCallback) {
    testing::ScratchFolder scratch;
    CallLog log;
    auto logCall = log.callback();
    std::unique_ptr<GaugeWatcher> watcher;
    watcher = std::make_unique<GaugeWatcher>(scratch / "gauge.json", [&] {
        watcher.reset();
        logCall();
    });
    watcher->start();
    testing::writeFile(scratch / "gauge.json", "{}");
    ASSERT_TRUE(log.waitFor(1));
    testing::writeFile(scratch / "again", "{}");
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(log.count(), 1u);
}

} // namespace
} // namespace brimwell
