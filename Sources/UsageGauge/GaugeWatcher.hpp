#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace brimwell {

// Tells the app that the support folder's entries changed (the helper replaced gauge.json,
// the installer wrote its marker, SQLite made a side file), so a refresh need not wait for
// the 30-second loop. Only entry changes count: files created, removed or renamed in or
// out, and the folder itself removed or renamed. Rewriting a file in place is not a change,
// because SQLite rewrites its side files after every refresh; the files the app replaces
// after every refresh by a rename are named in `ignores`, so the app never wakes itself.
class GaugeWatcher {
public:
    // The quiet span after the first event of a burst; later events in it add nothing.
    static constexpr std::chrono::milliseconds coalescingDelay{200};
    // Whether an entry name in the folder is one whose changes are not news. Called on the
    // watcher's own thread, so it must be safe to call from there.
    using IgnoredName = std::function<bool(std::string_view name)>;

    // fileURL: a file in the folder to watch (its parent is watched, not the file).
    // onChange: called on the watcher's own thread, once per coalesced burst; an exception
    // it throws is dropped. ignores: entries whose changes are dropped (none when empty).
    // Starts nothing.
    GaugeWatcher(const std::filesystem::path& fileURL, std::function<void()> onChange, IgnoredName ignores = {});
    // Stops the watcher; no onChange call starts after the destructor returns.
    ~GaugeWatcher();
    GaugeWatcher(const GaugeWatcher&) = delete;
    GaugeWatcher& operator=(const GaugeWatcher&) = delete;

    // Creates the folder when it is missing, starts watching it on a thread of the watcher's
    // own and returns. A folder that cannot be created or watched leaves the watcher silent
    // for good, without error or retry. Only the first call does anything. Never throws.
    void start();
    // Stops watching and waits for the watcher's thread: when it returns no onChange call
    // is running or will start. Called from inside onChange it only stops future calls.
    // Idempotent; never throws.
    void stop();

    // The watched folder: the parent of the file given at construction.
    const std::filesystem::path& directory() const { return directory_; }

private:
    struct State;
    static void run(const std::shared_ptr<State>& state);

    std::filesystem::path directory_;
    // Shared with the thread so a watcher destroyed from inside its own callback leaves the
    // thread something valid to finish with.
    std::shared_ptr<State> state_;
    std::mutex threadMutex_; // thread_ is started on the caller's thread, may be stopped on its own
    std::thread thread_;
    bool started_ = false;
};

} // namespace brimwell
