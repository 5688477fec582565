/*
 * Checks CompositeForecast, which splits usage events by model bucket into one component per
 * bucket with use, and combines their shapes into totals, edges and crossings.
 * Backtest::percentile is checked at the end. Components appear with opusClass before sonnet. The
 * combined intensity fits a typical-total-weighted mean of the components' intensities.
 * isMeaningful follows the component with the larger typical total, taking the first on a tie. An
 * empty composite answers intensity 1, projection 0 and no crossing.
 */
#include "UsageEngine/CompositeForecast.hpp"

#include "UsageEngine/BacktestPercentile.hpp"
#include "UsageEngine/ForecastTuning.hpp"

#include "EngineTestSupport.hpp"

using namespace brimwell;
using namespace brimwell::testing;
using Edge = CompositeForecast::Edge;

namespace {

constexpr double kWeek = 604'800.0;

struct Window {
    platform::TimeZone zone = kolkata();
    Date start = at(kolkata(), 2026, 5, 3, 9);
    Date end = start + kWeek;
    // Three days into a week-long window that starts Sunday at 09:00 local time.
    Date now = start + 3 * kDay;
};

// Earlier weeks of Sonnet use every day at 10:00, and some this week.
std::vector<UsageEvent> sonnetHistory(const Window& w, std::int64_t perDay) {
    std::vector<UsageEvent> events;
    // Days -28 through 2: four earlier weeks plus three days already in the window. Each event
    // falls at 10:00, an hour after the window's start time of day.
    for (int d = -28; d < 3; ++d) events.push_back(event(w.start + d * kDay + kHour, perDay, ModelClass::sonnet));
    return events;
}

std::optional<CompositeForecast> make(const std::vector<UsageEvent>& events, const Window& w) {
    // 0.001 scales each unit, as the totals below show: 10 units a day over 7 days gives 0.07. The
    // first event's time is passed, or nothing when the log is empty.
    return CompositeForecast::make(events, unitWeights(), w.zone, w.start, w.end, w.now, 0.001,
                                   events.empty() ? std::nullopt : std::optional<Date>(events.front().ts),
                                   ForecastTuning::defaultRecencyHalfLife, ForecastTuning::defaultIntensityShrinkage);
}

TEST(CompositeForecast, NoCompositeWithoutWindowOrUse) {
    Window w;
    EXPECT_FALSE(make({}, w));
    // A window whose end equals its start yields no composite even with use.
    EXPECT_FALSE(CompositeForecast::make(sonnetHistory(w, 10), unitWeights(), w.zone, w.start, w.start, w.now, 1,
                                         std::nullopt, std::nullopt, 0));
}

TEST(CompositeForecast, OneComponentPerBucketWithUse) {
    Window w;
    auto only = make(sonnetHistory(w, 10), w);
    ASSERT_TRUE(only);
    ASSERT_EQ(only->components.size(), 1u);
    EXPECT_EQ(only->components[0].bucket, ModelBucket::sonnet);
    EXPECT_NEAR(only->components[0].shape.typicalTotal, 0.07, 1e-12); // 7 days x 10 x 0.001
    // Three in-window days of 10 units at 0.001 give 0.03.
    EXPECT_NEAR(only->usedNow(), 0.03, 1e-12);
    EXPECT_NEAR(only->intensity(), 1.0, 1e-9);

    // Opus use only in the current window: its own pace is its typical total.
    auto events = sonnetHistory(w, 10);
    // Opus use exists only inside this window, so its typical total of 0.05 equals what it has
    // used so far.
    events.push_back(event(w.now - kHour, 50, ModelClass::opus));
    std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.ts < b.ts; });
    auto both = make(events, w);
    ASSERT_TRUE(both);
    ASSERT_EQ(both->components.size(), 2u);
    EXPECT_EQ(both->components[0].bucket, ModelBucket::opusClass);
    EXPECT_NEAR(both->components[0].shape.typicalTotal, 0.05, 1e-12);
    EXPECT_NEAR(both->components[0].usedNow, 0.05, 1e-12);
    EXPECT_EQ(both->components[1].bucket, ModelBucket::sonnet);
}

CompositeForecast::Component component(ModelBucket b, double typical, double intensity, bool meaningful) {
    ForecastShape shape;
    Date t = Date::since1970(1'780'000'000);
    shape.cumulativeShare = {{t, 0}, {t + kHour, 0.5}, {t + 2 * kHour, 1}};
    shape.typicalTotal = typical;
    shape.intensity = intensity;
    shape.coneHigh = 1.2;
    shape.coneLow = 0.7;
    shape.isMeaningful = meaningful;
    // The shape rises from 0 to 1 over two hours, and the component's used-now value is 0.1.
    return {b, shape, 0.1, 0};
}

TEST(CompositeForecast, DerivedValues) {
    CompositeForecast c{{component(ModelBucket::opusClass, 0.6, 1.5, false),
                         component(ModelBucket::sonnet, 0.2, 0.5, true)}};
    // Intensity (0.6 × 1.5 + 0.2 × 0.5) / 0.8 = 1.25. Used now is 0.1 + 0.1. The larger component
    // is not meaningful, so the whole is not meaningful.
    EXPECT_DOUBLE_EQ(c.intensity(), 1.25);
    EXPECT_DOUBLE_EQ(c.typicalTotal(), 0.8);
    EXPECT_DOUBLE_EQ(c.usedNow(), 0.2);
    EXPECT_FALSE(c.isMeaningful());
    CompositeForecast tie{{component(ModelBucket::opusClass, 0.4, 1, true),
                           component(ModelBucket::sonnet, 0.4, 1, false)}};
    EXPECT_TRUE(tie.isMeaningful());
    CompositeForecast none;
    EXPECT_EQ(none.intensity(), 1);
    EXPECT_FALSE(none.isMeaningful());
    EXPECT_EQ(none.projected(Date::since1970(0), Edge::likely, 1), 0);
    EXPECT_FALSE(none.crossing(1, Date::since1970(0), Edge::likely, 1));
}

TEST(CompositeForecast, EdgesAndCrossing) {
    Window w;
    auto events = sonnetHistory(w, 10);
    events.push_back(event(w.start + 5 * kHour, 40, ModelClass::opus));
    events.push_back(event(w.start - 3 * kDay, 40, ModelClass::opus));
    std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.ts < b.ts; });
    auto c = make(events, w);
    ASSERT_TRUE(c);
    double used = c->usedNow();
    // At now, all three edges start from what is already used.
    for (Edge e : {Edge::likely, Edge::high, Edge::low}) EXPECT_NEAR(c->projected(w.now, e, 1), used, 1e-12);
    for (double hours : {30.0, 96.0}) {
        Date t = w.now + hours * kHour;
        EXPECT_GT(c->projected(t, Edge::high, 1), c->projected(t, Edge::likely, 1));
        EXPECT_LT(c->projected(t, Edge::low, 1), c->projected(t, Edge::likely, 1));
    }
    EXPECT_EQ(c->crossing(used, w.now, Edge::likely, 1), w.now);
    // The target level lies halfway between now's use and the likely landing at the window's end.
    // The crossing must come after now, and the projection there must hit the level.
    double level = (used + c->projected(w.end, Edge::likely, 1)) / 2;
    auto crossing = c->crossing(level, w.now, Edge::likely, 1);
    ASSERT_TRUE(crossing);
    EXPECT_GT(*crossing, w.now);
    EXPECT_NEAR(c->projected(*crossing, Edge::likely, 1), level, 1e-9);
    // A level 0.01 above the high edge's own end value is never reached.
    EXPECT_FALSE(c->crossing(c->projected(w.end, Edge::high, 1) + 0.01, w.now, Edge::high, 1));
}

TEST(Backtest, Percentile) {
    struct Case {
        std::vector<double> values;
        double p, result;
    };
    // Percentiles pick an element, not an interpolation: the median of 1, 2, 3, 4 is 3. p is
    // clamped into [0, 1], with NaN and minus infinity giving the minimum and plus infinity the
    // maximum. An empty list gives 0.
    const Case cases[] = {
        {{}, 0.5, 0},         {{3, 1, 2, 4}, 0.5, 3}, {{3, 1, 2, 4}, 0.9, 4},  {{3, 1, 2, 4}, 1.0, 4},
        {{3, 1, 2, 4}, 0, 1}, {{7}, 0, 7},            {{7}, 0.5, 7},           {{7}, 1, 7},
        {{3, 1, 2, 4}, -1, 1}, {{3, 1, 2, 4}, std::nan(""), 1},
        {{3, 1, 2, 4}, INFINITY, 4}, {{3, 1, 2, 4}, -INFINITY, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Backtest::percentile(c.values, c.p), c.result) << c.p;
}

} // namespace
