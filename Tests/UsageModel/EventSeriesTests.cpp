#include "UsageModel/EventSeries.hpp"

#include "Platform/WorkerPool.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <sys/resource.h>
#include <vector>

namespace brimwell {
namespace {

std::vector<UsageEvent> numbered(std::size_t n, std::int64_t first = 0) {
    std::vector<UsageEvent> events(n);
    for (std::size_t i = 0; i < n; ++i) {
        events[i].ts = Date::since1970(static_cast<double>(i));
        events[i].input = first + static_cast<std::int64_t>(i);
    }
    return events;
}

constexpr std::size_t K = EventSeries::chunkSize;

// Every chunk of `a` below `count` is the very chunk of `b`.
bool sharesFirstChunks(const EventSeries& a, const EventSeries& b, std::size_t count) {
    for (std::size_t c = 0; c < count; ++c)
        if (a.chunks().at(c) != b.chunks().at(c)) return false;
    return true;
}

TEST(EventSeries, HoldsItsEventsInOrderInFullChunks) {
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, K - 1, K, K + 1, 3 * K + 17}) {
        const auto events = numbered(n);
        const EventSeries series(events);
        EXPECT_EQ(series.size(), n);
        EXPECT_EQ(series.toVector(), events) << n;
        EXPECT_EQ(std::vector<UsageEvent>(series.begin(), series.end()), events) << n;
        EXPECT_EQ(series.chunks().size(), (n + K - 1) / K) << n;
        for (std::size_t c = 0; c + 1 < series.chunks().size(); ++c) EXPECT_EQ(series.chunks()[c]->size(), K);

        EventSeries::Builder builder(n);
        for (std::size_t i = n; i-- > 0;) builder[i] = events[i];
        EXPECT_EQ(std::move(builder).finish(), series) << n;
    }
}

// A change leaves the list it came from as it was, and shares the chunks it did not touch.
TEST(EventSeries, ChangesCopyOnlyTheChunksTheyTouch) {
    const auto events = numbered(3 * K + 100);
    const EventSeries base(events);
    struct Case {
        std::size_t from;
        std::size_t tail;
        std::size_t shared;
    };
    for (const Case& c : {Case{3 * K + 100, 50, 3}, Case{3 * K + 40, 200, 3}, Case{3 * K, K + 5, 3},
                          Case{2 * K + 7, 0, 2}, Case{K - 1, 10, 0}, Case{0, 5, 0}}) {
        const auto tail = numbered(c.tail, 1'000'000);
        const EventSeries next = base.replacedFrom(c.from, tail);
        std::vector<UsageEvent> expected(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(c.from));
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(next.toVector(), expected) << c.from;
        EXPECT_TRUE(sharesFirstChunks(next, base, c.shared)) << c.from;
        for (std::size_t k = 0; k + 1 < next.chunks().size(); ++k) EXPECT_EQ(next.chunks()[k]->size(), K);
        EXPECT_EQ(base.toVector(), events);
    }

    UsageEvent raised = events[K + 3];
    raised.output = 77;
    UsageEvent again = raised;
    again.output = 78;
    const EventSeries changed = base.withChanged({{K + 3, raised}, {K + 3, again}, {K + 9, raised}});
    EXPECT_EQ(changed[K + 3].output, 78) << "the last change of an event wins";
    EXPECT_EQ(changed[K + 9], raised);
    EXPECT_EQ(base[K + 3], events[K + 3]);
    EXPECT_EQ(changed.chunks()[0], base.chunks()[0]);
    EXPECT_NE(changed.chunks()[1], base.chunks()[1]);
    EXPECT_EQ(changed.chunks()[2], base.chunks()[2]);
    EXPECT_FALSE(changed == base);
}

// The order is known from each chunk's own, so a time out of place anywhere, within a chunk
// or across a boundary, must be seen, and a change must find it again.
TEST(EventSeries, KnowsWhetherItsTimesAscend) {
    const auto events = numbered(2 * K + 10);
    auto with = [&](std::size_t i, double t) {
        auto changed = events;
        changed[i].ts = Date::since1970(t);
        return EventSeries(changed);
    };
    struct Case {
        const char* name;
        EventSeries series;
        bool ascending;
    };
    const Case cases[] = {
        {"in order", EventSeries(events), true},
        {"empty", EventSeries(), true},
        {"equal times", with(5, 4.0), true},
        {"back in a chunk", with(7, 2.0), false},
        {"back across a boundary", with(K, static_cast<double>(K) - 1.5), false},
        {"not a number", with(2 * K + 3, std::nan("")), false},
        {"infinite last", with(2 * K + 9, INFINITY), false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.series.ascending(), c.ascending) << c.name;

    const EventSeries base(events);
    UsageEvent early = events[K + 1];
    early.ts = Date::since1970(1.5);
    EXPECT_FALSE(base.withChanged({{K + 1, early}}).ascending());
    EXPECT_FALSE(base.replacedFrom(2 * K + 10, std::vector<UsageEvent>{early}).ascending());
    const EventSeries broken = with(K + 3, 0.5);
    EXPECT_TRUE(broken.replacedFrom(K, std::vector<UsageEvent>{events[K]}).ascending());
}

// Builds a list of a gigabyte on four threads with room for the threads but not the
// events; exits 0 when the caller gets std::bad_alloc.
[[noreturn]] void buildBeyondMemory() {
    unsigned long pages = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    const rlim_t room = static_cast<rlim_t>(pages) * 4096 + (rlim_t{160} << 20);
    const rlimit limit{room, room};
    setrlimit(RLIMIT_AS, &limit);
    try {
        WorkerPool pool(3);
        EventSeries::Builder builder((std::size_t{1} << 30) / sizeof(UsageEvent),
                                     [&](std::size_t n, const std::function<void(std::size_t)>& job) { pool.run(n, job); });
    } catch (const std::bad_alloc&) {
        std::_Exit(0);
    }
    std::_Exit(1);
}

// A first load that runs out of memory fails like any other load, on whichever thread the
// memory ran out: the caller gets the exception and the process goes on.
TEST(EventSeries, ABuilderOutOfMemoryThrowsToItsCaller) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory cannot be mapped under an address-space limit";
#elif defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's own allocator runs out first under an address-space limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "AddressSanitizer's shadow memory cannot be mapped under an address-space limit";
#elif __has_feature(thread_sanitizer)
    GTEST_SKIP() << "ThreadSanitizer's own allocator runs out first under an address-space limit";
#endif
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(buildBeyondMemory(), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace brimwell
