#include "UsageIngest/OrderedReads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace brimwell {
namespace {

// The consumer gets every result in index order, a read's failure in its place, and the
// readers never run more than the window ahead; with no threads it reads them all itself.
TEST(OrderedReads, HandsResultsOverInOrderWithinTheWindow) {
    for (std::size_t threads : {0, 1, 4}) {
        for (std::size_t window : {1, 3, 64}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, window " + std::to_string(window));
            WorkerPool pool(threads);
            constexpr std::size_t count = 100;
            std::atomic<std::size_t> consumed = 0;
            std::atomic<bool> tooFarAhead = false;
            OrderedReads<std::string> reads(count, window, [&](std::size_t i) {
                // The result i may be read once the consumer has taken i - window.
                if (i > consumed + window) tooFarAhead = true;
                if (i == 41) throw std::runtime_error("unreadable");
                return std::to_string(i);
            });
            std::vector<std::string> got;
            reads.run(pool, [&] {
                for (std::size_t i = 0; i < count; ++i) {
                    try {
                        got.push_back(reads.take(i));
                    } catch (const std::runtime_error& e) {
                        got.push_back(e.what());
                    }
                    consumed = i + 1;
                }
            });
            ASSERT_EQ(got.size(), count);
            for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(got[i], i == 41 ? "unreadable" : std::to_string(i));
            EXPECT_FALSE(tooFarAhead);
        }
    }
}

// A consumer that fails stops the readers: the failure reaches the caller, and nothing more
// is read than the window allows past what was taken.
TEST(OrderedReads, AFailingConsumerStopsTheReaders) {
    for (std::size_t threads : {0, 3}) {
        WorkerPool pool(threads);
        std::atomic<std::size_t> read = 0;
        OrderedReads<int> reads(1000, 8, [&](std::size_t i) {
            read += 1;
            return static_cast<int>(i);
        });
        EXPECT_THROW(reads.run(pool,
                               [&] {
                                   for (std::size_t i = 0; i < 5; ++i) reads.take(i);
                                   throw std::runtime_error("the database failed");
                               }),
                     std::runtime_error);
        EXPECT_LE(read, 5u + 8u) << threads;
    }
}

} // namespace
} // namespace brimwell
