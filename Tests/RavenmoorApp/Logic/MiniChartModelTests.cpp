#include "RavenmoorApp/Logic/MiniChartModel.hpp"

#include "ChartFixtures.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace brimwell {
namespace {

using testing::atDay;
using testing::miniWeek;

const MiniChartModel::Margins kCard{34, 8, 10};

TEST(MiniChartModel, CapWeekLayout) {
    const auto m = MiniChartModel::make(miniWeek(), 334, 74, kCard);
    ASSERT_FALSE(m.empty);
    EXPECT_EQ(m.plot, (Box{0, 8, 300, 56}));
    EXPECT_NEAR(m.axisMax, 1.15, 1e-12);
    ASSERT_TRUE(m.capY);
    EXPECT_NEAR(*m.capY, 64 - 56 / 1.15, 1e-9);
    EXPECT_EQ(m.landingLabel, "80%");
    EXPECT_NEAR(m.nowX, 150, 1e-9);
    EXPECT_NEAR(m.nowDotY, 64 - 56 * 0.4 / 1.15, 1e-9);
    // The band: now, the high points after now, then the low points back to now.
    ASSERT_EQ(m.band.size(), 6u);
    EXPECT_EQ(m.band.front(), (PointD{150, m.nowDotY}));
    EXPECT_EQ(m.band.back(), (PointD{150, m.nowDotY}));
    EXPECT_NEAR(m.band[2].x, 300, 1e-9);
    EXPECT_NEAR(m.band[3].x, 300, 1e-9); // the low edge's last point comes first on the way back
    // The likely forecast starts at now; the point at now itself is not repeated.
    ASSERT_EQ(m.likely.size(), 3u);
    EXPECT_EQ(m.actual.size(), 3u);
    EXPECT_NEAR(m.bandEndX, 300, 1e-9);
}

TEST(MiniChartModel, AxisTopAndLabels) {
    struct Case {
        SeriesScale scale;
        std::optional<double> limit;
        double landing;
        double axisMax;
        const char* label;
    } cases[] = {
        {SeriesScale::capFraction, 1.0, 0.8, 1.15, "80%"},
        {SeriesScale::capFraction, 1.0, 1.3, 1.3 * 1.06, "130%"},
        {SeriesScale::typicalWeeks, std::nullopt, 1.24, 1.24 * 1.06, "1.2\u00D7"},
        {SeriesScale::typicalWeeks, std::nullopt, 0.5, 1.15, "0.5\u00D7"},
        {SeriesScale::capFraction, 1.0, std::numeric_limits<double>::quiet_NaN(), 1.15, "\u2014"},
    };
    for (const auto& c : cases) {
        auto s = miniWeek();
        s.scale = c.scale;
        s.limitLevel = c.limit;
        s.coneLikelyEnd.used = c.landing;
        s.forecastHigh.clear();
        const auto m = MiniChartModel::make(s, 334, 74, kCard);
        EXPECT_NEAR(m.axisMax, c.axisMax, 1e-12) << c.landing;
        EXPECT_EQ(m.landingLabel, c.label) << c.landing;
        EXPECT_EQ(m.capY.has_value(), c.limit.has_value());
        EXPECT_TRUE(m.band.empty());
    }
}

TEST(MiniChartModel, LandingLabelGivesWayToTheCapLine) {
    // On a 56-high plot with axis 1.15 one unit is 48.7 points: 0.95 sits 2.4 under the cap.
    auto s = miniWeek();
    s.coneLikelyEnd.used = 0.95;
    auto m = MiniChartModel::make(s, 334, 74, kCard);
    EXPECT_NEAR(m.landingY, *m.capY + 9, 1e-9);
    // At the cap it moves above the line, and then back within 5 of the plot's top.
    s.coneLikelyEnd.used = 1.0;
    m = MiniChartModel::make(s, 334, 74, kCard);
    EXPECT_NEAR(m.landingY, 13, 1e-9);
    s.forecastHigh.back().used = 2.0; // room above the cap line
    m = MiniChartModel::make(s, 334, 74, kCard);
    EXPECT_NEAR(m.landingY, *m.capY - 9, 1e-9);
    s = miniWeek();
    s.coneLikelyEnd.used = 0.5;
    m = MiniChartModel::make(s, 334, 74, kCard);
    EXPECT_NEAR(m.landingY, 64 - 56 * 0.5 / 1.15, 1e-9);
    s.coneLikelyEnd.used = 0;
    m = MiniChartModel::make(s, 334, 74, kCard);
    EXPECT_NEAR(m.landingY, 59, 1e-9); // never closer than 5 to the plot's bottom
}

TEST(MiniChartModel, EdgeCases) {
    auto s = miniWeek();
    s.windowEnd = s.windowStart;
    EXPECT_TRUE(MiniChartModel::make(s, 334, 74, kCard).empty);

    s = miniWeek();
    s.forecastLikely = {{atDay(1), 0.1}, {atDay(3.5), 0.4}};
    s.actual.clear();
    auto m = MiniChartModel::make(s, 334, 74, kCard);
    EXPECT_TRUE(m.likely.empty());
    EXPECT_TRUE(m.actual.empty());
    EXPECT_FALSE(m.empty);

    m = MiniChartModel::make(miniWeek(), 30, 15, kCard);
    EXPECT_EQ(m.plot.width, 1);
    EXPECT_EQ(m.plot.height, 1);
}

TEST(MiniChartModel, NoLandingWithoutAKnownReset) {
    // Without a reset the engine ends the window at now: the landing is only the use so far.
    for (auto scale : {SeriesScale::capFraction, SeriesScale::typicalWeeks}) {
        auto s = miniWeek();
        s.scale = scale;
        s.windowStart = s.now - 7 * 86400;
        s.windowEnd = s.now;
        s.coneLikelyEnd = {s.now, s.usedNow};
        const auto m = MiniChartModel::make(s, 334, 74, kCard);
        EXPECT_FALSE(m.empty);
        EXPECT_EQ(m.landingLabel, "\u2014");
    }
}

} // namespace
} // namespace brimwell
