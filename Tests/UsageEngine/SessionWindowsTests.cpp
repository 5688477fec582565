/*
 * Tests SessionWindows::reconstruct, which groups usage events into five-hour blocks. A block
 * opens at the first event not covered by an earlier block and ends SessionWindows::span after
 * that event. Each block carries its weighted total, its units per model class and whether now
 * falls inside it. The order of the input must not change the result.
 */
#include "UsageEngine/SessionWindows.hpp"

#include "EngineTestSupport.hpp"

#include <algorithm>

using namespace brimwell;
using namespace brimwell::testing;

namespace {

const Date T = Date::since1970(1'780'000'000);

TEST(SessionWindows, BlocksOpenAtEventsAndLastFiveHours) {
    struct Case {
        std::vector<double> offsets; // seconds after T
        std::vector<double> starts;  // expected block starts, seconds after T
    };
    // An event exactly at a block's end opens the next block, while one a second earlier stays in
    // the current block. A new block starts at its opening event's own time, as the starts at
    // 30000 and 40000 show.
    const Case cases[] = {
        {{}, {}},
        {{0}, {0}},
        {{0, 18'000}, {0, 18'000}},
        {{0, 17'999}, {0}},
        {{0, 17'940, 18'000, 40'000}, {0, 18'000, 40'000}},
        {{0, 3600, 30'000, 30'001}, {0, 30'000}},
    };
    for (const Case& c : cases) {
        std::vector<UsageEvent> events;
        for (double o : c.offsets) events.push_back(event(T + o, 1));
        auto blocks = SessionWindows::reconstruct(events, unitWeights(), T);
        ASSERT_EQ(blocks.size(), c.starts.size());
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].start, T + c.starts[i]);
            EXPECT_EQ(blocks[i].end, T + c.starts[i] + SessionWindows::span);
        }
    }
}

TEST(SessionWindows, OrderOfInputDoesNotMatter) {
    std::vector<UsageEvent> events{event(T + 20'000, 3, ModelClass::opus), event(T, 1), event(T + 100, 2),
                                   event(T + 40'000, 0)};
    auto sorted = events;
    // The stable sort gives the same events in time order to compare against.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.ts < b.ts; });
    EXPECT_EQ(SessionWindows::reconstruct(events, unitWeights(), T),
              SessionWindows::reconstruct(sorted, unitWeights(), T));
    // An event of zero units still opens its own block.
    EXPECT_EQ(SessionWindows::reconstruct(events, unitWeights(), T).size(), 3u);
}

TEST(SessionWindows, UnitsPerClassAndCurrentBlock) {
    std::vector<UsageEvent> events{event(T, 2, ModelClass::opus), event(T + 60, 5, ModelClass::sonnet),
                                   event(T + 120, 1, ModelClass::opus)};
    struct Case {
        double nowOffset;
        bool current;
    };
    // The block is current for now in [T, T + 18000), and a now before its first event does not
    // count as current.
    const Case cases[] = {{-1, false}, {0, true}, {17'999, true}, {18'000, false}, {6 * kHour, false}};
    for (const Case& c : cases) {
        auto blocks = SessionWindows::reconstruct(events, unitWeights(), T + c.nowOffset);
        ASSERT_EQ(blocks.size(), 1u);
        // usedFraction holds the block's weighted total, 2 + 5 + 1 = 8 under these weights.
        EXPECT_EQ(blocks[0].usedFraction, 8);
        EXPECT_EQ(blocks[0].byModelClass,
                  (std::map<ModelClass, double>{{ModelClass::opus, 3}, {ModelClass::sonnet, 5}}));
        EXPECT_EQ(blocks[0].isCurrent, c.current) << c.nowOffset;
    }
}

} // namespace
