#include "UsageGauge/GaugeWatcher.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <system_error>
#include <unistd.h>

namespace brimwell {

namespace {

// Entry changes only: no IN_MODIFY, IN_ATTRIB or IN_CLOSE_WRITE, or the app's in-place
// writes (notification state, SQLite's -wal and -shm) would start a refresh after every
// refresh.
constexpr std::uint32_t entryEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

// The watcher whose thread is the current one, so stop() called from onChange knows not to
// wait for itself.
thread_local const void* runningWatcher = nullptr;

void closeIfOpen(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace

struct GaugeWatcher::State {
    std::function<void()> onChange;
    IgnoredName ignores;
    int inotifyFd = -1;
    int stopFd = -1;
    std::atomic<bool> stopped{false};

    ~State() {
        closeIfOpen(inotifyFd);
        closeIfOpen(stopFd);
    }
};

namespace {

// Whether the event names an entry the owner said to ignore. Events on the folder itself
// carry no name and always count.
bool isIgnored(const GaugeWatcher::IgnoredName& ignores, const inotify_event& event) {
    if (!ignores || event.len == 0 || (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF))) return false;
    return ignores(std::string_view(event.name, ::strnlen(event.name, event.len)));
}

} // namespace

GaugeWatcher::GaugeWatcher(const std::filesystem::path& fileURL, std::function<void()> onChange, IgnoredName ignores)
    : directory_(fileURL.parent_path()), state_(std::make_shared<State>()) {
    state_->onChange = std::move(onChange);
    state_->ignores = std::move(ignores);
}

GaugeWatcher::~GaugeWatcher() { stop(); }

void GaugeWatcher::start() {
    if (started_ || state_->stopped.load()) {
        return;
    }
    started_ = true;

    // Armed on the caller's thread so that a change made right after start() returns is
    // already seen.
    std::error_code ignored;
    std::filesystem::create_directories(directory_, ignored);

    int inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotifyFd < 0) {
        return;
    }
    if (::inotify_add_watch(inotifyFd, directory_.c_str(), entryEvents | IN_ONLYDIR) < 0) {
        ::close(inotifyFd);
        return;
    }
    int stopFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stopFd < 0) {
        ::close(inotifyFd);
        return;
    }
    state_->inotifyFd = inotifyFd;
    state_->stopFd = stopFd;
    try {
        std::lock_guard lock(threadMutex_);
        thread_ = std::thread(&GaugeWatcher::run, state_);
    } catch (const std::system_error&) {
        // Without a thread the watcher is silent, like one whose folder could not be opened.
    }
}

void GaugeWatcher::stop() {
    if (state_->stopped.exchange(true)) {
        return;
    }
    if (state_->stopFd >= 0) {
        std::uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(state_->stopFd, &one, sizeof one);
    }
    std::lock_guard lock(threadMutex_);
    if (!thread_.joinable()) {
        return;
    }
    if (runningWatcher == state_.get()) {
        thread_.detach();
    } else {
        thread_.join();
    }
}

void GaugeWatcher::run(const std::shared_ptr<State>& state) {
    using Clock = std::chrono::steady_clock;
    bool pending = false;
    Clock::time_point deadline{};
    alignas(inotify_event) std::array<char, 4096> buffer{};
    runningWatcher = state.get();

    while (!state->stopped.load()) {
        int timeoutMs = -1;
        if (pending) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            timeoutMs = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
        }
        std::array<pollfd, 2> fds{{{state->inotifyFd, POLLIN, 0}, {state->stopFd, POLLIN, 0}}};
        int ready = ::poll(fds.data(), fds.size(), timeoutMs);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[1].revents != 0) {
            return;
        }
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            return;
        }
        if (fds[0].revents & POLLIN) {
            bool changed = false;
            for (;;) {
                ssize_t n = ::read(state->inotifyFd, buffer.data(), buffer.size());
                if (n <= 0) {
                    break;
                }
                for (ssize_t offset = 0; offset < n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
                    // An overflowed queue lost events, so something surely changed.
                    if (event->mask & IN_Q_OVERFLOW) {
                        changed = true;
                    } else if ((event->mask & entryEvents) && !isIgnored(state->ignores, *event)) {
                        changed = true;
                    }
                    offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                }
            }
            if (changed && !pending) {
                pending = true;
                deadline = Clock::now() + coalescingDelay;
            }
        }
        if (pending && Clock::now() >= deadline && !state->stopped.load()) {
            pending = false;
            try {
                state->onChange();
            } catch (...) {
                // The receiver's failure must not end the watch or the process.
            }
        }
    }
}

} // namespace brimwell
