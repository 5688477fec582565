#include "Platform/WorkerPool.hpp"

#include <sched.h>

#include <algorithm>

namespace brimwell {

std::size_t workerThreads(std::size_t most) {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpus = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    return cpus > 1 ? std::min(static_cast<std::size_t>(cpus), most) : 0;
}

WorkerPool::WorkerPool(std::size_t threads) {
    threads_.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (...) {
            // Out of threads (or of memory for one): fewer do, and with none the calling
            // thread runs every job. Nothing may leave here with threads started.
            break;
        }
    }
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    jobsWaiting_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkerPool::run(std::size_t n, const std::function<void(std::size_t)>& job) {
    if (n == 0) return;
    std::unique_lock lock(mutex_);
    job_ = &job;
    count_ = n;
    next_ = 1; // job(0) is the calling thread's
    running_ = 1;
    error_ = nullptr;
    lock.unlock();
    if (n > 1 && !threads_.empty()) jobsWaiting_.notify_all();
    runJob(0);
    lock.lock();
    running_ -= 1;
    while (runNext(lock)) {
    }
    jobsEnded_.wait(lock, [&] { return running_ == 0; });
    job_ = nullptr;
    count_ = next_ = 0;
    const std::exception_ptr error = std::move(error_);
    error_ = nullptr;
    lock.unlock();
    if (error) std::rethrow_exception(error);
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        jobsWaiting_.wait(lock, [&] { return stopping_ || next_ < count_; });
        if (stopping_) return;
        runNext(lock);
    }
}

bool WorkerPool::runNext(std::unique_lock<std::mutex>& lock) {
    if (next_ >= count_) return false;
    const std::size_t i = next_++;
    running_ += 1;
    lock.unlock();
    runJob(i);
    lock.lock();
    running_ -= 1;
    if (running_ == 0 && next_ >= count_) jobsEnded_.notify_all();
    return true;
}

void WorkerPool::runJob(std::size_t i) {
    try {
        (*job_)(i);
    } catch (...) {
        std::lock_guard lock(mutex_);
        if (!error_ || i < errorAt_) {
            error_ = std::current_exception();
            errorAt_ = i;
        }
        // The run has failed: no job starts after this one. Each one going on would fail the
        // same way (out of memory, say), and every failure held costs memory of its own.
        next_ = count_;
    }
}

} // namespace brimwell
