/*
 * Checks two screenshot helpers. Screenshots::comfortable calms an over-limit week for the
 * pictures, and Screenshots::rows lists each picture with its appearance. overLimitWeek builds a
 * week whose likely forecast reaches the 1.0 limit at the crossing and ends at 1.5, with breaches
 * set, so the calm version has something to pull down.
 */
#include "RavenmoorApp/Logic/Screenshots.hpp"

#include <gtest/gtest.h>

namespace brimwell {
namespace {

const Date now = Date::since1970(1'773'151'200);

// Forecasts and cone points sit around usedNow 0.5, so each scaled value is easy to trace.
WeekSeries overLimitWeek() {
    WeekSeries s;
    s.windowStart = now - 200'000;
    s.windowEnd = now + 400'000;
    s.now = now;
    s.usedNow = 0.5;
    s.actual = {{s.windowStart, 0}, {now, 0.5}};
    s.baseline = {{s.windowStart, 0}, {s.windowEnd, 0.9}};
    s.forecastLikely = {{now, 0.5}, {now + 200'000, 1.0}, {s.windowEnd, 1.5}};
    s.forecastHigh = {{now, 0.5}, {s.windowEnd, 2.5}};
    s.forecastLow = {{now, 0.4}, {s.windowEnd, 0.9}};
    s.coneLikelyEnd = {s.windowEnd, 1.5};
    s.coneFastEnd = {s.windowEnd, 2.0};
    s.breaches = true;
    s.limitLevel = 1.0;
    s.crossing = now + 200'000;
    s.sessions = {SessionBar{now - 9000, now + 9000, 0.4, 0.1, {{ModelClass::opus, 1.0}}, true}};
    return s;
}

TEST(Screenshots, TheCalmWeekKeepsTimesAndPullsValuesTowardNow) {
    UsageSnapshot snapshot;
    snapshot.weekSeries = overLimitWeek();
    const auto calm = Screenshots::comfortable(snapshot);
    ASSERT_TRUE(calm.weekSeries);
    const auto& c = *calm.weekSeries;
    const auto& o = *snapshot.weekSeries;
    EXPECT_FALSE(c.breaches);
    EXPECT_FALSE(c.crossing);
    ASSERT_EQ(c.forecastLikely.size(), 3u);
    EXPECT_EQ(c.forecastLikely[0], (SeriesPoint{now, 0.5}));          // at usedNow: stays
    EXPECT_EQ(c.forecastLikely[1].t, o.forecastLikely[1].t);
    // Each value keeps its time and moves to usedNow plus 0.22 of its distance from usedNow: 1.0
    // becomes 0.61, 1.5 becomes 0.72 and the high end 2.5 becomes 0.94, so none of these reach the
    // 1.0 limit.
    EXPECT_DOUBLE_EQ(c.forecastLikely[1].used, 0.5 + 0.22 * 0.5);
    EXPECT_DOUBLE_EQ(c.forecastLikely[2].used, 0.5 + 0.22 * 1.0);
    EXPECT_DOUBLE_EQ(c.forecastHigh[1].used, 0.5 + 0.22 * 2.0);
    // The same factor applies below usedNow: 0.4 becomes 0.5 − 0.022 = 0.478.
    EXPECT_DOUBLE_EQ(c.forecastLow[0].used, 0.5 - 0.22 * 0.1);          // below stays below
    EXPECT_LT(c.forecastLow[0].used, c.usedNow);
    EXPECT_DOUBLE_EQ(c.coneLikelyEnd.used, 0.5 + 0.22 * 1.0);
    EXPECT_EQ(c.coneLikelyEnd.t, o.coneLikelyEnd.t);
    EXPECT_DOUBLE_EQ(c.coneFastEnd.used, 0.5 + 0.22 * 1.5);
    // Untouched: the limit, the actual use, the baseline, the sessions.
    EXPECT_EQ(c.limitLevel, o.limitLevel);
    EXPECT_EQ(c.actual, o.actual);
    EXPECT_EQ(c.baseline, o.baseline);
    EXPECT_EQ(c.sessions, o.sessions);
    EXPECT_EQ(c.usedNow, o.usedNow);

    UsageSnapshot without = UsageSnapshot::warmingUp(now);
    // A snapshot with no weekSeries comes back equal to itself.
    EXPECT_EQ(Screenshots::comfortable(without), without);
}

TEST(Screenshots, OnlyFourLightPictures) {
    std::vector<std::string_view> light;
    // Light pictures are collected in row order, so the expected list pins their order too.
    for (const auto& row : Screenshots::rows) {
        if (row.scheme == Appearance::light) {
            light.push_back(row.file);
        }
    }
    EXPECT_EQ(light, (std::vector<std::string_view>{"now-light.png", "settings.png", "week-tab-light.png",
                                                    "week-tab-calm-light.png"}));
    EXPECT_EQ(Screenshots::rows.front().file, "now-light.png");
    EXPECT_EQ(Screenshots::rows.back().file, "now-sample.png");
}

} // namespace
} // namespace brimwell
