#include "Platform/WorkerPool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace brimwell {
namespace {

// Every job runs once, job 0 on the calling thread, whatever the pool's size; a pool serves
// run after run.
TEST(WorkerPool, RunsEveryJobOnceWithJobZeroOnTheCallingThread) {
    for (std::size_t threads : {0, 1, 3}) {
        WorkerPool pool(threads);
        EXPECT_EQ(pool.threads(), threads);
        for (std::size_t n : {0, 1, 2, 200}) {
            std::vector<std::atomic<int>> runs(n);
            std::thread::id first;
            pool.run(n, [&](std::size_t i) {
                runs[i] += 1;
                if (i == 0) first = std::this_thread::get_id();
            });
            for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(runs[i], 1) << threads << " threads, job " << i << " of " << n;
            if (n > 0) {
                EXPECT_EQ(first, std::this_thread::get_id()) << threads;
            }
        }
    }
}

// Without threads the jobs run in order; with them, jobs that wait on each other all run at
// once (job 0 waits until every other one has started).
TEST(WorkerPool, RunsInOrderAloneAndSideBySideWithThreads) {
    WorkerPool alone(0);
    std::vector<std::size_t> order;
    alone.run(5, [&](std::size_t i) { order.push_back(i); });
    EXPECT_EQ(order, (std::vector<std::size_t>{0, 1, 2, 3, 4}));

    WorkerPool pool(3);
    std::atomic<std::size_t> started = 0;
    pool.run(4, [&](std::size_t i) {
        started += 1;
        if (i == 0)
            while (started < 4) std::this_thread::yield();
    });
    EXPECT_EQ(started, 4u);
}

// A failure reaches the caller once every job under way has ended, the lowest-numbered one's;
// no job starts after it, and the pool serves the next run.
TEST(WorkerPool, RethrowsTheFirstFailureOnceTheJobsUnderWayEnded) {
    for (std::size_t threads : {0, 2}) {
        WorkerPool pool(threads);
        std::atomic<int> running = 0, started = 0;
        try {
            pool.run(400, [&](std::size_t i) {
                started += 1;
                running += 1;
                std::this_thread::yield();
                running -= 1;
                if (i == 7 || i == 30) throw std::runtime_error(std::to_string(i));
            });
            ADD_FAILURE() << "no failure reached the caller";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "7");
        }
        EXPECT_EQ(running, 0) << threads;
        if (threads == 0) {
            EXPECT_EQ(started, 8);
        }
        std::atomic<int> again = 0;
        pool.run(3, [&](std::size_t) { again += 1; });
        EXPECT_EQ(again, 3);
    }
}

} // namespace
} // namespace brimwell
