#pragma once

#include "Platform/WorkerPool.hpp"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace brimwell {

// Runs `read(i)` for i = 0 .. count-1 on a pool's threads and hands the results to one
// consumer strictly in index order, so that the database sees the logs in list order
// whichever thread finished first. Readers stay at most `window` results ahead of the
// consumer, which bounds what is held in memory. A result no reader has taken up yet when the
// consumer asks for it is read on the consumer's thread: with a pool of no threads, every one.
template <typename Result>
class OrderedReads {
public:
    // `read` must not throw anything but what the consumer should see: an exception is handed
    // to the consumer in place of its result.
    OrderedReads(std::size_t count, std::size_t window, std::function<Result(std::size_t)> read)
        : read_(std::move(read)), results_(count), window_(window == 0 ? 1 : window) {}
    OrderedReads(const OrderedReads&) = delete;
    OrderedReads& operator=(const OrderedReads&) = delete;

    // Runs `consume` on the calling thread while the pool's threads read ahead of it; it takes
    // the results with take(). Once it has returned or thrown, the readers stop; what it threw
    // is rethrown here.
    void run(WorkerPool& pool, const std::function<void()>& consume) {
        pool.run(pool.threads() + 1, [&](std::size_t j) {
            if (j > 0) return work();
            struct Stop {
                OrderedReads& reads;
                ~Stop() { reads.stop(); }
            } stop{*this};
            consume();
        });
    }

    // The result of read(i); calls must come in order 0, 1, 2, ... Rethrows what read(i) threw.
    Result take(std::size_t i) {
        std::unique_lock lock(mutex_);
        if (next_ <= i) {
            // No reader has taken it up: it is read here, and the readers go on after it.
            next_ = i + 1;
            consumed_ = i + 1;
            lock.unlock();
            return read_(i);
        }
        waitingFor_ = i;
        resultReady_.wait(lock, [&] { return results_[i].done; });
        waitingFor_ = kNobody;
        Slot slot = std::move(results_[i]);
        results_[i] = Slot{};
        consumed_ = i + 1;
        // Idle readers wait for half the window to free up, so they are woken once per half
        // window rather than once per result: waking threads costs the consumer's time.
        const bool wake = idleReaders_ > 0 && roomAhead() >= (window_ + 1) / 2;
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

    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        roomForWork_.notify_all();
    }

    void work() {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock lock(mutex_);
                auto ready = [&] { return stopped_ || next_ >= results_.size() || next_ < consumed_ + window_; };
                auto roomy = [&] { return stopped_ || next_ >= results_.size() || roomAhead() >= (window_ + 1) / 2; };
                if (!ready()) {
                    idleReaders_ += 1;
                    roomForWork_.wait(lock, roomy);
                    idleReaders_ -= 1;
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

    // How many more results the readers may start before they reach the window's end.
    std::size_t roomAhead() const { return consumed_ + window_ > next_ ? consumed_ + window_ - next_ : 0; }

    static constexpr std::size_t kNobody = static_cast<std::size_t>(-1);

    std::function<Result(std::size_t)> read_;
    std::vector<Slot> results_;
    std::size_t window_;
    std::size_t next_ = 0;     // the next index a reader takes up
    std::size_t consumed_ = 0; // results handed to the consumer
    std::size_t waitingFor_ = kNobody; // the result the consumer waits for
    std::size_t idleReaders_ = 0;       // readers waiting for the consumer to catch up
    bool stopped_ = false;
    std::mutex mutex_;
    std::condition_variable resultReady_, roomForWork_;
};

} // namespace brimwell
