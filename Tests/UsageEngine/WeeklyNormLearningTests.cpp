/*
 * Checks WeeklyNormLearning, which samples total use in fixed-length windows counted back from the
 * current window's start. From those samples it picks a typical weekly total, the basis it came
 * from and the cone multipliers. The `weeks` helper places one event in the middle of each earlier
 * window. The table checks the median, mean and single-sample bases, and other tests check the
 * fallback to current pace, window edges, class filters, and inputs that give the empty norm.
 */
#include "UsageEngine/WeeklyNormLearning.hpp"

#include "EngineTestSupport.hpp"

using namespace brimwell;
using namespace brimwell::testing;

namespace {

// One week in seconds; windows are laid out back from kStart in steps of this length.
constexpr double kWeek = 604'800.0;
const Date kStart = Date::since1970(1'780'000'000);

// One event of each given total in the middle of the earlier weeks (most recent first; 0
// leaves a week without use), plus `current` units in the current window.
std::vector<UsageEvent> weeks(const std::vector<std::int64_t>& totals, std::int64_t current = 0) {
    std::vector<UsageEvent> events;
    for (std::size_t i = 0; i < totals.size(); ++i)
        if (totals[i] > 0)
            events.push_back(event(kStart - (static_cast<double>(i) + 0.5) * kWeek, totals[i], ModelClass::opus));
    // Current use is Sonnet class and falls after kStart, so it lands in the window being measured
    // rather than in any sample.
    if (current > 0) events.push_back(event(kStart + kHour, current, ModelClass::sonnet));
    return events;
}

TEST(WeeklyNormLearning, LearnTable) {
    using B = WeeklyNorm::Basis;
    struct Case {
        std::vector<std::int64_t> totals;
        double typical;
        B basis;
        double high, low;
        std::vector<double> samples;
    };
    const Case cases[] = {
        {{10, 12, 14, 40}, 13, B::median, 2.5, 10.0 / 13, {10, 12, 14, 40}},
        {{10, 20}, 15, B::mean, 0.55 + 0.5 * 20 / 15, 0.37 + 0.5 * 10 / 15, {10, 20}},
        {{7}, 7, B::single, 1.1, 0.74, {7}},
        {{20, 22, 21}, 21, B::median, 1.05, 0.95, {20, 22, 21}},
        {{100, 10, 50}, 50, B::median, 2.0, 0.3, {100, 10, 50}},
        {{10, 0, 20}, 15, B::mean, 0.55 + 0.5 * 20 / 15, 0.37 + 0.5 * 10 / 15, {10, 20}}, // a gap week is skipped
    };
    for (const Case& c : cases) {
        auto events = weeks(c.totals);
        // Now is one day into the current window. At most 4 earlier windows are sampled, with no
        // class filter and no earliest-event limit.
        WeeklyNorm n = WeeklyNormLearning::learn(events, unitWeights(), kStart, kWeek, kStart + kDay, 4,
                                                 OpusOnly::no, std::nullopt, std::nullopt);
        EXPECT_DOUBLE_EQ(n.rawTypicalTotal, c.typical);
        EXPECT_EQ(n.basis, c.basis);
        EXPECT_DOUBLE_EQ(n.coneHigh, c.high);
        EXPECT_DOUBLE_EQ(n.coneLow, c.low);
        // Samples keep most-recent-first order. Three or more samples use the median: 10, 12, 14,
        // 40 gives (12 + 14) / 2 = 13. Two samples use the mean, and one is taken as is.
        EXPECT_EQ(n.samples, c.samples);
    }
}

TEST(WeeklyNormLearning, NothingToLearnFrom) {
    auto events = weeks({10, 12, 14});
    auto w = unitWeights();
    // A zero window length or a lookback of zero windows gives the empty norm.
    EXPECT_EQ(WeeklyNormLearning::learn(events, w, kStart, 0, kStart, 4, OpusOnly::no, std::nullopt, std::nullopt),
              WeeklyNorm::empty());
    EXPECT_EQ(WeeklyNormLearning::learn(events, w, kStart, kWeek, kStart, 0, OpusOnly::no, std::nullopt, std::nullopt),
              WeeklyNorm::empty());
    EXPECT_EQ(WeeklyNormLearning::learn({}, w, kStart, kWeek, kStart, 4, OpusOnly::no, std::nullopt, std::nullopt),
              WeeklyNorm::empty());
    // Only Opus-class use earlier; a Sonnet filter finds nothing.
    EXPECT_EQ(WeeklyNormLearning::learn(events, w, kStart, kWeek, kStart, 4, OpusOnly::no, ModelBucket::sonnet,
                                        std::nullopt),
              WeeklyNorm::empty());
}

TEST(WeeklyNormLearning, EarliestEventInsideTheLastWindowGivesCurrentPace) {
    auto events = weeks({10}, 6);
    Date earliest = events.front().ts;
    // The earliest event lies inside the most recent earlier window, so that window is not
    // sampled. The norm falls back to the current window's 6 units, with no samples and the
    // default cone of 1.1 and 0.74.
    WeeklyNorm n = WeeklyNormLearning::learn(events, unitWeights(), kStart, kWeek, kStart + kDay, 4, OpusOnly::no,
                                             std::nullopt, earliest);
    EXPECT_EQ(n, (WeeklyNorm{6, {}, WeeklyNorm::Basis::currentPace, 1.1, 0.74}));
}

TEST(WeeklyNormLearning, WindowBoundsAndFilters) {
    // An event exactly at a window's start belongs to it; one at its end to the next window.
    std::vector<UsageEvent> events{event(kStart - 2 * kWeek, 3, ModelClass::opus),
                                   event(kStart - kWeek, 5, ModelClass::sonnet),
                                   event(kStart - kWeek, 7, ModelClass::fable)};
    auto w = unitWeights();
    WeeklyNorm all =
        WeeklyNormLearning::learn(events, w, kStart, kWeek, kStart, 4, OpusOnly::no, std::nullopt, std::nullopt);
    // The two events at kStart - kWeek open the most recent earlier window (5 + 7 = 12). The one
    // at kStart - 2 kWeek opens the window before it (3).
    EXPECT_EQ(all.samples, (std::vector<double>{12, 3}));
    WeeklyNorm opus =
        WeeklyNormLearning::learn(events, w, kStart, kWeek, kStart, 4, OpusOnly::yes, std::nullopt, std::nullopt);
    // With the Opus-only filter the Sonnet event is dropped, leaving 7 and 3.
    EXPECT_EQ(opus.samples, (std::vector<double>{7, 3}));
    // A window ending after now gives no sample, and the walk goes on to older ones.
    WeeklyNorm early = WeeklyNormLearning::learn(events, w, kStart, kWeek, kStart - 1, 4, OpusOnly::no,
                                                 std::nullopt, std::nullopt);
    EXPECT_EQ(early.samples, (std::vector<double>{3}));
    WeeklyNorm earlier = WeeklyNormLearning::learn(events, w, kStart, kWeek, kStart - kWeek - 1, 4, OpusOnly::no,
                                                   std::nullopt, std::nullopt);
    EXPECT_EQ(earlier, WeeklyNorm::empty());
}

TEST(WeeklyNormLearning, AHugeLookbackOverATinySpanEnds) {
    std::vector<UsageEvent> events{event(kStart - 10 * kWeek, 5)};
    WeeklyNorm n = WeeklyNormLearning::learn(events, unitWeights(), kStart, 1e-300, kStart + 1, 2'000'000'000,
                                             OpusOnly::no, std::nullopt, std::nullopt);
    // The call must return, and with a window this short every sampled window is empty of use.
    EXPECT_EQ(n, WeeklyNorm::empty());
}

TEST(WeeklyNormLearning, MedianAndCone) {
    struct Case {
        std::vector<double> values;
        double median;
    };
    const Case cases[] = {{{}, 0}, {{4}, 4}, {{3, 1, 2}, 2}, {{4, 1, 3, 2}, 2.5}};
    // An empty list gives 0, and an even count averages the middle two: 1, 2, 3, 4 gives 2.5.
    for (const Case& c : cases) EXPECT_EQ(WeeklyNormLearning::median(c.values), c.median);
    // One sample, or a typical total of 0, gives the default cone of 1.1 and 0.74.
    EXPECT_EQ(WeeklyNormLearning::cone({5}, 5), (std::pair<double, double>{1.1, 0.74}));
    EXPECT_EQ(WeeklyNormLearning::cone({5, 6}, 0), (std::pair<double, double>{1.1, 0.74}));
    // A NaN among the values keeps the sort well defined.
    EXPECT_EQ(WeeklyNormLearning::median({3, std::nan(""), 1}), 3);
}

} // namespace
