/*
 * Pins the over-pace preview snapshot that PreviewData builds from a moment and a time zone. It
 * must depend on both, bind on the Opus weekly window, and carry fixed meters, session blocks,
 * week curves and a 42-day calendar. The fixture builds it once per test at a fixed moment in
 * Berlin time, and each check compares exact offsets in seconds from that moment.
 */
#include "RavenmoorApp/Logic/PreviewData.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace brimwell {
namespace {

const Date now = Date::since1970(1'797'518'000); // Thursday 17 December 2026, 14:33 UTC

class PreviewDataTest : public ::testing::Test {
protected:
    platform::TimeZone zone = *platform::TimeZone::named("Europe/Berlin");
    // Built after zone because members initialise in declaration order, and overPace reads zone.
    UsageSnapshot s = PreviewData::overPace(now, zone);
};

TEST_F(PreviewDataTest, SameMomentGivesTheSameWeek) {
    EXPECT_EQ(PreviewData::overPace(now, zone), s);
    // One second later gives a different snapshot, so its times follow the moment passed in.
    EXPECT_NE(PreviewData::overPace(now + 1, zone), s);
}

TEST_F(PreviewDataTest, BindsOnOpusRunningDryInAboutFourteenHours) {
    EXPECT_EQ(s.generatedAt, now);
    EXPECT_EQ(s.binding, WindowKind::weeklyOpus);
    ASSERT_EQ(s.projections.size(), 3u);
    EXPECT_EQ(s.bindingProjection, s.projections.front());
    // 50400 s is 14 hours, the figure the headline shows as ~14h.
    EXPECT_EQ(s.bindingProjection.likelyEmpty, now + 50400);
    EXPECT_EQ(s.verdict.headline, "Opus dry in ~14h");
    EXPECT_EQ(s.verdict.severity, Severity::amber);
    ASSERT_EQ(s.meters.size(), 3u);
    EXPECT_EQ(s.meters[0].kind, WindowKind::weeklyOpus);
    EXPECT_DOUBLE_EQ(s.meters[0].paceVsBaseline, 1.8048780487804879);
    EXPECT_EQ(s.meters[0].resetsAt, now + 255600);
    EXPECT_EQ(s.meters[2].windowStart, now - 2160);
    EXPECT_TRUE(s.meters[2].confidence.anchored);
    EXPECT_EQ(s.sessionCapInLogUnits, std::nullopt);
    ASSERT_TRUE(s.recommendation);
    EXPECT_EQ(s.recommendation->command, "/model sonnet");
}

TEST_F(PreviewDataTest, SessionBlocksEndFiveHoursAfterTheyStartAndOnlyTheLastIsCurrent) {
    ASSERT_EQ(s.weekSessions.size(), 6u);
    for (std::size_t i = 0; i < s.weekSessions.size(); ++i) {
        const auto& b = s.weekSessions[i];
        // 18000 s is five hours. Each block's single model class holds the block's whole
        // usedFraction.
        EXPECT_EQ(b.end - b.start, 18000);
        EXPECT_EQ(b.isCurrent, i == 5);
        ASSERT_EQ(b.byModelClass.size(), 1u);
        EXPECT_EQ(b.byModelClass.begin()->second, b.usedFraction);
    }
    EXPECT_EQ(s.weekSessions.back().start, now - 10800); // not the session meter's start
}

TEST_F(PreviewDataTest, WeekSeriesCurvesAndCrossing) {
    ASSERT_TRUE(s.weekSeries);
    const auto& w = *s.weekSeries;
    EXPECT_EQ(w.windowEnd, now + 356832);
    ASSERT_EQ(w.actual.size(), 18u);
    EXPECT_NEAR(w.actual.back().used, 0.5722, 1e-4);
    EXPECT_NEAR(now - w.actual.back().t, 3168, 1e-3);
    EXPECT_EQ(w.baseline.front().used, 0);
    // All three forecasts have 35 points, start at now at 0.58 and end at windowEnd; the high one
    // ends at 1.22.
    for (const auto* forecast : {&w.forecastLikely, &w.forecastHigh, &w.forecastLow}) {
        ASSERT_EQ(forecast->size(), 35u);
        EXPECT_EQ(forecast->front().t, now);
        EXPECT_DOUBLE_EQ(forecast->front().used, 0.58);
        EXPECT_EQ(forecast->back().t, w.windowEnd);
    }
    EXPECT_EQ(w.forecastHigh.back().used, 1.22);
    EXPECT_EQ(w.crossing, now + 334800);
    EXPECT_EQ(w.norm, WeeklyNorm::empty());
}

TEST_F(PreviewDataTest, CalendarHasFortyTwoDaysOfFixedLevels) {
    ASSERT_EQ(s.calendar.size(), 42u);
    const std::vector<std::int64_t> firstLevels{4, 4, 3, 1, 0, 2, 3};
    // The levels are fixed, so the first week's values are checked exactly. The last cell is
    // today's, at the zone's start of day, and weighted always equals level as a double.
    for (std::size_t i = 0; i < firstLevels.size(); ++i) EXPECT_EQ(s.calendar[i].level, firstLevels[i]) << i;
    EXPECT_EQ(s.calendar.back().level, 0);
    EXPECT_EQ(s.calendar.back().day, zone.startOfDay(now));
    for (const auto& cell : s.calendar) EXPECT_EQ(cell.weighted, static_cast<double>(cell.level));
}

} // namespace
} // namespace brimwell
