#pragma once

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace brimwell {

// Threads worth starting for work that spreads over processors: one per processor this
// process may run on, at most `most`; 0 when it may run on one only.
inline std::size_t workerThreads(std::size_t most) {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpus = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return cpus > 1 ? std::min(static_cast<std::size_t>(cpus), most) : 0;
}

// Runs `read(i)` for i = 0 .. count-1 on worker threads and hands the results to one
// consumer strictly in index order, so that the database sees the logs in list order
// whichever worker finished first. Workers stay at most `window` results ahead of the
// consumer, which bounds what is held in memory. With no workers, each read runs on the
// consumer's thread when its turn comes.
template <typename Result>
class LogReadPool {
public:
    // `workers` threads (0: none; fewer when no more can start) calling `read`, which must not
    // throw anything but what the consumer should see: an exception is handed to the consumer
    // in place of its result.
    LogReadPool(std::size_t count, std::size_t workers, std::size_t window, std::function<Result(std::size_t)> read)
        : read_(std::move(read)), results_(count), window_(window == 0 ? 1 : window) {
        for (std::size_t w = 0; w < workers && w < count; ++w) {
            try {
                threads_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // Out of threads: fewer workers do, and with none each read runs on the
                // consumer's thread.
                break;
            }
        }
    }
    ~LogReadPool() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        roomForWork_.notify_all();
        for (auto& t : threads_) t.join();
    }
    LogReadPool(const LogReadPool&) = delete;
    LogReadPool& operator=(const LogReadPool&) = delete;

    // The result of read(i); calls must come in order 0, 1, 2, ... Rethrows what read(i) threw.
    Result take(std::size_t i) {
        if (threads_.empty()) return read_(i);
        std::unique_lock lock(mutex_);
        waitingFor_ = i;
        resultReady_.wait(lock, [&] { return results_[i].done; });
        waitingFor_ = kNobody;
        Slot slot = std::move(results_[i]);
        results_[i] = Slot{};
        consumed_ = i + 1;
        // Idle workers wait for half the window to free up, so they are woken once per half
        // window rather than once per result: waking threads costs the consumer's time.
        const bool wake = idleWorkers_ > 0 && roomAhead() >= (window_ + 1) / 2;
        lock.unlock();
        if (wake) roomForWork_.notify_all();
        if (slot.error) std::rethrow_exception(slot.error);
        return std::move(*slot.value);
    }

private:
    struct Slot {
        bool done = false;
        std::optional<Result> value;
        std::exception_ptr error;
    };

    void work() {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock lock(mutex_);
                auto ready = [&] { return stopped_ || next_ >= results_.size() || next_ < consumed_ + window_; };
                auto roomy = [&] { return stopped_ || next_ >= results_.size() || roomAhead() >= (window_ + 1) / 2; };
                if (!ready()) {
                    idleWorkers_ += 1;
                    roomForWork_.wait(lock, roomy);
                    idleWorkers_ -= 1;
                }
                if (stopped_ || next_ >= results_.size()) return;
                i = next_++;
            }
            Slot slot;
            try {
                slot.value.emplace(read_(i));
            } catch (...) {
                slot.error = std::current_exception();
            }
            slot.done = true;
            bool wake;
            {
                std::lock_guard lock(mutex_);
                results_[i] = std::move(slot);
                wake = waitingFor_ == i;
            }
            if (wake) resultReady_.notify_one();
        }
    }

    // How many more results the workers may start before they reach the window's end.
    std::size_t roomAhead() const { return consumed_ + window_ > next_ ? consumed_ + window_ - next_ : 0; }

    static constexpr std::size_t kNobody = static_cast<std::size_t>(-1);

    std::function<Result(std::size_t)> read_;
    std::vector<Slot> results_;
    std::size_t window_;
    std::size_t next_ = 0;     // the next index a worker takes
    std::size_t consumed_ = 0; // results handed to the consumer
    std::size_t waitingFor_ = kNobody; // the result the consumer waits for
    std::size_t idleWorkers_ = 0;       // workers waiting for the consumer to catch up
    bool stopped_ = false;
    std::mutex mutex_;
    std::condition_variable resultReady_, roomForWork_;
    std::vector<std::thread> threads_;
};

} // namespace brimwell
