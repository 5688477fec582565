/*
 * Tests DashText number formatting and Dashboard's helpers that turn a WeekSeries into a tint, a
 * chip, headline ink, drawn buckets, legend lines and a session log. Each case builds on capWeek
 * and changes only the fields under test.
 */
#include "RavenmoorApp/Logic/DashboardModel.hpp"
#include "RavenmoorApp/Logic/DashText.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "ChartFixtures.hpp"
#include "UsageEngine/TimeText.hpp"

namespace brimwell {
namespace {

using namespace testing;

TEST(DashText, WholePercentTable) {
    struct Case {
        double x;
        const char* text;
    };
    // Whole percents round halves away from zero (0.125 → 13%, 0.675 → 68%). A value that rounds
    // to zero prints "0%" with no minus sign. NaN, infinity and magnitudes near 1e17 show an em
    // dash.
    const Case cases[] = {
        {0.125, "13%"}, {-0.125, "-13%"}, {0.675, "68%"}, {0.0, "0%"}, {-0.001, "0%"}, {1.5, "150%"},
        {std::nan(""), "\u2014"}, {std::numeric_limits<double>::infinity(), "\u2014"}, {1e17, "\u2014"},
        {-1e17, "\u2014"},
    };
    for (const auto& c : cases) EXPECT_EQ(DashText::percentText(c.x), c.text) << c.x;
    // 1.005 is stored just under itself, so it becomes "1.0". 12.25 is exact, and its tie goes to
    // the even digit, giving "12.2".
    EXPECT_EQ(DashText::fixed(1.005, 1), "1.0");
    EXPECT_EQ(DashText::fixed(12.25, 1), "12.2");
}

TEST(Dashboard, TintChipAndHeadline) {
    struct Case {
        double landing;
        bool typical;
        bool sample;
        Dashboard::Tint tint;
        std::optional<std::string> chip;
        bool ink;
    };
    // A landing of 0.5 is cyan with an ink headline, 0.95 through 1.05 are warn, and 1.06 is crit.
    // The typical-weeks scale is warn at any landing and gets the estimated chip. Sample data
    // replaces that chip.
    const Case cases[] = {
        {0.5, false, false, Dashboard::Tint::cyan, std::nullopt, true},
        {0.95, false, false, Dashboard::Tint::warn, std::nullopt, false},
        {1.05, false, true, Dashboard::Tint::warn, "Sample data", false},
        {1.06, false, false, Dashboard::Tint::crit, std::nullopt, false},
        {0.5, true, false, Dashboard::Tint::warn, "Estimated \u00B7 no gauge", false},
        {0.5, true, true, Dashboard::Tint::warn, "Sample data", false},
    };
    for (const auto& c : cases) {
        auto s = capWeek(c.landing);
        if (c.typical) {
            s.scale = SeriesScale::typicalWeeks;
            s.limitLevel.reset();
        }
        EXPECT_EQ(Dashboard::weekTint(s), c.tint) << c.landing;
        EXPECT_EQ(Dashboard::chipText(s, c.sample), c.chip) << c.landing;
        EXPECT_EQ(Dashboard::headlineInInk(s), c.ink) << c.landing;
    }
}

TEST(Dashboard, LegendAndBuckets) {
    auto s = capWeek();
    // Only buckets with a non-zero share in some session are drawn, in fixed order. Haiku 0.5 and
    // other 1 both go to other, opus 0 is left out, and fable 0.2 is kept.
    s.sessions = {bar(1, 2, 0.5, {{ModelClass::haiku, 0.5}, {ModelClass::opus, 0}}),
                  bar(3, 4, 0.5, {{ModelClass::other, 1}, {ModelClass::fable, 0.2}})};
    EXPECT_EQ(Dashboard::drawnBuckets(s), (std::vector<ChartBucket>{ChartBucket::fable, ChartBucket::other}));
    s.sessions.clear();
    EXPECT_TRUE(Dashboard::drawnBuckets(s).empty());

    // A median norm gives three lines, the second being the dotted typical week. The what-if flag
    // adds a fourth. A current-pace norm drops the typical line, leaving two.
    auto lines = Dashboard::legendLines(s, false);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], (Dashboard::LegendLine{"a typical week for you", Dashboard::LegendColour::secondary,
                                               Dashboard::LegendDash::dotted}));
    lines = Dashboard::legendLines(s, true);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3].label, "if you change something");
    s.norm.basis = WeeklyNorm::Basis::currentPace;
    lines = Dashboard::legendLines(s, false);
    EXPECT_EQ(lines.size(), 2u);
}

TEST(Dashboard, SessionLogNewestFirstWithRunningTotals) {
    auto s = capWeek();
    // Rows come newest first, with totals running from the oldest session: 0.1 → 10%, plus 0.2 →
    // 30%, plus 0.05 → 35%. The current session's stamp ends in "running", and fill 0.5 reads "50%
    // of cap".
    s.sessions = {bar(1, 2.5, 0.5, {}), bar(10, 15, 0.5, {}), bar(83, 88, 0.5, {}, SessionCapBasis::liveGauge, true)};
    s.sessions[0].weeklyCost = 0.1;
    s.sessions[1].weeklyCost = 0.2;
    s.sessions[2].weeklyCost = 0.05;
    auto rows = Dashboard::sessionLog(s, utc());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].total, "35.0% of week");
    EXPECT_EQ(rows[1].total, "30.0% of week");
    EXPECT_EQ(rows[2].total, "10.0% of week");
    EXPECT_EQ(rows[0].stamp, TimeText::shortStamp(at(83), utc()) + " \u2014 running");
    EXPECT_EQ(rows[2].length, "1h 30m");
    EXPECT_EQ(rows[2].cap, "50% of cap");
    // On the typical-weeks scale, the same 0.35 total is shown as a multiple of a typical week
    // instead of a percent.
    s.scale = SeriesScale::typicalWeeks;
    EXPECT_EQ(Dashboard::sessionLog(s, utc())[0].total, "0.35\u00D7 typical");
}

} // namespace
} // namespace brimwell
