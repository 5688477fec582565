#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace brimwell {

// Threads worth starting for work that spreads over processors: one per processor this
// process may run on, at most `most`; 0 when it may run on one only.
std::size_t workerThreads(std::size_t most);

// Threads for work that spreads over processors, the one place the core starts them. A run
// hands its jobs out by number to the pool's threads and the calling thread alike, so what a
// job does never depends on how many threads there are: with none (one processor, or no thread
// could start) the calling thread runs every job, in order.
class WorkerPool {
public:
    // Up to `threads` threads, kept until the pool goes; fewer when no more can start.
    explicit WorkerPool(std::size_t threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The threads beside the calling one.
    std::size_t threads() const { return threads_.size(); }

    // Runs job(0) .. job(n-1) and returns once every one has ended. job(0) runs on the calling
    // thread; each other job on whichever thread is free first, the calling thread too once
    // job(0) is done. Once a job has failed no other starts, and when all under way have ended
    // the failure of the lowest-numbered one that failed is rethrown. One run at a time.
    void run(std::size_t n, const std::function<void(std::size_t)>& job);

private:
    void work();
    // Runs the next job of the run under way, if any is left; the lock is let go meanwhile.
    bool runNext(std::unique_lock<std::mutex>& lock);
    void runJob(std::size_t i);

    std::mutex mutex_;
    std::condition_variable jobsWaiting_, jobsEnded_;
    const std::function<void(std::size_t)>* job_ = nullptr;
    std::size_t count_ = 0;   // jobs of the run under way
    std::size_t next_ = 0;    // the next job to hand out
    std::size_t running_ = 0; // jobs handed out and not yet ended
    std::exception_ptr error_; // the failure of the lowest-numbered job that failed
    std::size_t errorAt_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace brimwell
