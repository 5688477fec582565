/*
 * Tests ChartScenarios, which builds named sample weeks relative to a given now. Each week gets
 * synthetic events for earlier weeks, a recent mix of events, and either a status-line gauge or a
 * ceiling anchor. These combine into a snapshot whose week series moves along with now.
 */
#include "RavenmoorApp/Logic/ChartScenarios.hpp"

#include <algorithm>

#include <gtest/gtest.h>

namespace brimwell {
namespace {

// Tuesday 2026-03-10 14:00 UTC.
const Date now = Date::since1970(1'773'151'200);

// Unknown names give an empty result. The track reset offset of 272160 s is 75.6 hours after now.
TEST(ChartScenarios, TheFourWeeksInPictureOrder) {
    std::vector<std::string> names;
    for (const auto& s : ChartScenarios::all()) {
        names.push_back(s.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"over", "track", "under", "nogauge"}));
    EXPECT_FALSE(ChartScenarios::named("live"));
    EXPECT_EQ(ChartScenarios::named("track")->resetOffset, 272'160);
}

TEST(ChartScenarios, EarlierWeeksUseWholeNumberDivision) {
    const Date windowStart = now - 100'000;
    // Two weekly totals produce 120 events, 60 per week, split by whole-number division. 3100 / 60
    // = 51 output with cacheRead 20 × 51 = 1020, and 59 / 60 = 0.
    const auto events = ChartScenarios::events(windowStart, {3100, 59}, {});
    ASSERT_EQ(events.size(), 120u);
    EXPECT_EQ(events[0].output, 51);
    EXPECT_EQ(events[0].cacheRead, 1020);
    EXPECT_EQ(events[0].input, 0);
    EXPECT_EQ(events[0].cacheCreation, 0);
    EXPECT_EQ(events[0].model, "opus");
    EXPECT_EQ(events[0].sessionId, "s");
    EXPECT_FALSE(events[0].effort);
    EXPECT_EQ(events[60].output, 0); // 59 / 60
    // Week 1: day 0 09:00 from the week start first, day 4 20:00 last; week 2 after it.
    EXPECT_EQ(events[0].ts, windowStart - 604'800 + 32'400);
    // Twelve hourly events a day, from 09:00 (32400 s) to 20:00, on days 0 to 4 of the week, make
    // up the 60 events of one week.
    EXPECT_EQ(events[11].ts, windowStart - 604'800 + 32'400 + 11 * 3600);
    EXPECT_EQ(events[59].ts, windowStart - 604'800 + 4 * 86'400 + 32'400 + 11 * 3600);
    // The second total lands two weeks before the window start, so each later total reaches one
    // week further back.
    EXPECT_EQ(events[60].ts, windowStart - 2 * 604'800 + 32'400);
}

TEST(ChartScenarios, MixesEndFortyFiveMinutesBeforeNow) {
    for (const auto& scenario : ChartScenarios::all()) {
        const auto in = ChartScenarios::inputs(scenario, now);
        EXPECT_EQ(in.resetsAt, now + scenario.resetOffset) << scenario.name;
        EXPECT_EQ(in.windowStart, in.resetsAt - 604'800) << scenario.name;
        // 240 history events, four weeks of 60, come first and the scenario's own mix follows. The
        // last event sits 2700 s (45 minutes) before now and is also the latest of all.
        ASSERT_EQ(in.events.size(), 240 + scenario.mix.size()) << scenario.name;
        EXPECT_NEAR(in.events.back().ts - now, -2700, 1e-6) << scenario.name;
        const auto latest = std::max_element(in.events.begin(), in.events.end(),
                                             [](const auto& a, const auto& b) { return a.ts < b.ts; });
        EXPECT_EQ(latest->ts, in.events.back().ts) << scenario.name;
    }
}

TEST(ChartScenarios, TrackRotatesItsClasses) {
    const auto in = ChartScenarios::inputs(*ChartScenarios::named("track"), now);
    const std::vector<UsageEvent> mix(in.events.end() - 6, in.events.end());
    const ModelClass classes[] = {ModelClass::sonnet, ModelClass::fable, ModelClass::opus,
                                  ModelClass::opus,   ModelClass::sonnet, ModelClass::opus};
    // Hours from the window start: every 20 hours from hour 2, then 91.65. The window starts 168 −
    // 75.6 = 92.4 hours before now, so 91.65 is now minus 45 minutes.
    const double hours[] = {2, 22, 42, 62, 82, 91.65};
    for (std::size_t i = 0; i < mix.size(); ++i) {
        EXPECT_EQ(mix[i].modelClass, classes[i]) << i;
        EXPECT_EQ(mix[i].model, rawValue(classes[i])) << i;
        EXPECT_NEAR(mix[i].ts - in.windowStart, hours[i] * 3600, 1e-6) << i;
        // The first five mix events carry 1500 output and the last carries 1950. cacheRead is
        // always 20 times the output.
        EXPECT_EQ(mix[i].output, i < 5 ? 1500 : 1950) << i;
        EXPECT_EQ(mix[i].cacheRead, 20 * mix[i].output) << i;
    }
}

TEST(ChartScenarios, GaugesAndTheCeilingAnchor) {
    const auto over = ChartScenarios::inputs(*ChartScenarios::named("over"), now);
    ASSERT_TRUE(over.gauge);
    EXPECT_EQ(over.gauge->capturedAt, now.secondsSince1970());
    EXPECT_EQ(over.gauge->source, "statusLine");
    EXPECT_EQ(over.gauge->windows.size(), 2u);
    // The seven-day window is at 70 percent and resets 362880 s (4.2 days) after now. The
    // five-hour window is at 60 percent and resets two hours after now.
    EXPECT_EQ(over.gauge->windows.at("seven_day"), (GaugeWindow{70.0, (now + 362'880).secondsSince1970()}));
    EXPECT_EQ(over.gauge->windows.at("five_hour"), (GaugeWindow{60.0, (now + 7200).secondsSince1970()}));
    EXPECT_TRUE(over.anchors.empty());

    const auto nogauge = ChartScenarios::inputs(*ChartScenarios::named("nogauge"), now);
    // Without a gauge, the week is pinned by one synthetic-log ceiling anchor taken at now. It is
    // full (1.0) and resets at the same offset as track.
    EXPECT_FALSE(nogauge.gauge);
    ASSERT_EQ(nogauge.anchors.size(), 1u);
    const Anchor& a = nogauge.anchors.front();
    EXPECT_EQ(a.ts, now);
    EXPECT_EQ(a.source, AnchorSource::syntheticLog);
    EXPECT_EQ(a.window, WindowKind::weeklyAll);
    EXPECT_EQ(a.kind, AnchorKind::ceiling);
    EXPECT_EQ(a.usedFraction, 1.0);
    EXPECT_EQ(a.resetsAt, now + 272'160);
}

TEST(ChartScenarios, EveryWeekHasAChartThatMovesWithNow) {
    const auto zone = platform::TimeZone::utc();
    for (const auto& scenario : ChartScenarios::all()) {
        const auto first = ChartScenarios::snapshot(scenario, now, zone);
        ASSERT_TRUE(first.weekSeries) << scenario.name;
        const auto& series = *first.weekSeries;
        EXPECT_EQ(series.now, now) << scenario.name;
        EXPECT_EQ(series.windowEnd, now + scenario.resetOffset) << scenario.name;
        EXPECT_FALSE(series.actual.empty()) << scenario.name;
        EXPECT_GT(series.usedNow, 0) << scenario.name;
        EXPECT_FALSE(series.sessions.empty()) << scenario.name;
        // A whole week later the same pattern sits a week later, in the same local hours.
        const auto later = ChartScenarios::snapshot(scenario, now + 604'800, zone);
        ASSERT_TRUE(later.weekSeries) << scenario.name;
        EXPECT_EQ(later.weekSeries->windowStart, series.windowStart + 604'800) << scenario.name;
        EXPECT_DOUBLE_EQ(later.weekSeries->usedNow, series.usedNow) << scenario.name;
    }
    const auto over = ChartScenarios::snapshot(*ChartScenarios::named("over"), now, zone);
    EXPECT_EQ(over.weekSeries->scale, SeriesScale::capFraction);
    // The over week's usedNow is 0.70, the same figure as its seven-day gauge's 70.
    EXPECT_NEAR(over.weekSeries->usedNow, 0.70, 1e-9);
}

} // namespace
} // namespace brimwell
