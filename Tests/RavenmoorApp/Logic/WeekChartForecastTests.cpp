#include "RavenmoorApp/Logic/WeekChartForecast.hpp"

#include <gtest/gtest.h>

#include "ChartFixtures.hpp"
#include "RavenmoorApp/Logic/DashText.hpp"
#include "UsageEngine/TimeText.hpp"

namespace brimwell {
namespace {

using namespace testing;
using WeekChart::Readout;

WeekChart::ForecastLayout layout(const WeekSeries& s, std::optional<double> factor = std::nullopt) {
    return WeekChart::forecastLayout(s, WeekChart::frame(s, 860, 340), factor, utc());
}

TEST(WeekChartForecast, NoLikelyForecastDrawsAtMostTheBaseline) {
    auto s = capWeek();
    s.forecastLikely.clear();
    s.crossing = at(150);
    const auto l = layout(s, 0.5);
    EXPECT_TRUE(l.baseline);
    EXPECT_FALSE(l.hasForecast);
    EXPECT_TRUE(l.cone.empty());
    EXPECT_TRUE(l.likely.empty());
    EXPECT_FALSE(l.runOut);
    EXPECT_FALSE(l.ghost);
    EXPECT_TRUE(l.readouts.empty());

    s.norm.basis = WeeklyNorm::Basis::currentPace;
    EXPECT_FALSE(layout(s).baseline);
}

TEST(WeekChartForecast, ConeRunsFromNowOutAlongHighAndBackAlongLow) {
    auto s = capWeek(0.9);
    s.forecastHigh.insert(s.forecastHigh.begin(), SeriesPoint{at(60), 0.4}); // before now: dropped
    const auto f = WeekChart::frame(s, 860, 340);
    const auto l = layout(s);
    ASSERT_EQ(l.cone.size(), 4u);
    EXPECT_EQ(l.cone.front(), (PointD{f.px(s.now), f.topY(0.5)}));
    EXPECT_EQ(l.cone[1], (PointD{f.px(at(168)), f.topY(1.0)}));
    EXPECT_EQ(l.cone[2], (PointD{f.px(at(168)), f.topY(0.8)}));
    EXPECT_EQ(l.cone.back(), l.cone.front());
    EXPECT_EQ(l.likely.front(), l.cone.front());
}

TEST(WeekChartForecast, RegionsByLanding) {
    struct Case {
        double landing;
        WeeklyNorm::Basis basis;
        bool crossing;
        bool over;
        const char* overLabel;
        bool unspent;
        const char* unspentLabel;
    };
    const Case cases[] = {
        {1.0, WeeklyNorm::Basis::median, true, false, nullptr, false, nullptr},   // on the limit: neither
        {0.65, WeeklyNorm::Basis::median, false, false, nullptr, false, nullptr}, // exactly 0.65: no unspent
        {0.6, WeeklyNorm::Basis::median, false, false, nullptr, true, "40% unspent"},
        {0.605, WeeklyNorm::Basis::mean, false, false, nullptr, true, "40% unspent"}, // one rounding of 0.395
        {0.6, WeeklyNorm::Basis::single, false, false, nullptr, false, nullptr},
        {1.125, WeeklyNorm::Basis::median, true, true, "+13% over", false, nullptr},
        {1.125, WeeklyNorm::Basis::median, false, false, nullptr, false, nullptr}, // over without a crossing
    };
    for (const auto& c : cases) {
        auto s = capWeek(c.landing);
        s.norm.basis = c.basis;
        if (c.crossing) s.crossing = at(120);
        const auto l = layout(s);
        EXPECT_EQ(l.overRegion.has_value(), c.over) << c.landing;
        EXPECT_EQ(l.overLabel.has_value(), c.overLabel != nullptr) << c.landing;
        if (c.overLabel && l.overLabel) {
            EXPECT_EQ(l.overLabel->text, c.overLabel);
        }
        EXPECT_EQ(l.unspentRegion.has_value(), c.unspent) << c.landing;
        if (c.unspentLabel && l.unspentLabel) {
            EXPECT_EQ(l.unspentLabel->text, c.unspentLabel);
        }
    }
    // The headline's figure and the chart's agree at the half.
    EXPECT_EQ(DashText::unspentPercent(0.605, 1.0), 40);
}

TEST(WeekChartForecast, OverLabelNeedsEighteenPointsAndNoRegionWithOnePoint) {
    auto s = capWeek(1.2);
    s.crossing = at(167); // only the last likely point is at or after it
    const auto f = WeekChart::frame(s, 860, 340);
    auto l = layout(s);
    EXPECT_FALSE(l.overRegion);
    ASSERT_TRUE(l.overLabel);
    EXPECT_GE(f.topY(1.0) - f.topY(1.2), 18);

    // A landing 17.9 points above the limit line leaves the label out.
    const double perPoint = 1.25 / f.top.height;
    s = capWeek(1.0 + 17.9 * perPoint);
    s.crossing = at(120);
    l = layout(s);
    EXPECT_TRUE(l.overRegion);
    EXPECT_FALSE(l.overLabel);
}

// The label is centred 60 points left of the week's end, half-way between landing and limit;
// a crossing late in the week puts the run-out dot right under it, and it gives way.
TEST(WeekChartForecast, OverLabelGivesWayToTheRunOutDot) {
    const double labelWidth = 62, labelHeight = 14; // "+14% over" in the chart's face
    struct Case {
        double crossingHour; // of the 168-hour week
        double landing;
        bool fits;
    } cases[] = {
        {120, 1.14, true},  // Friday: the dot is far to the left of the label
        {150, 1.14, false}, // Sunday morning: the dot sits under the label's left end
        {158, 1.14, false}, // under its middle
        {158, 1.11, false}, // just over the 18 points the label needs at all
        {165, 1.14, true},  // past its right end
        {158, 1.3, true},   // a higher landing lifts the label clear of the dot
    };
    for (const auto& c : cases) {
        auto s = capWeek(c.landing);
        s.crossing = at(c.crossingHour);
        const auto l = layout(s);
        ASSERT_TRUE(l.overLabel && l.runOut) << c.crossingHour;
        const PointD centre = l.overLabel->centre;
        const Box box{centre.x - labelWidth / 2, centre.y - labelHeight / 2, labelWidth, labelHeight};
        EXPECT_EQ(WeekChart::overLabelFits(box, l), c.fits)
            << c.crossingHour << "h, landing " << c.landing << ": label " << box.x << "…" << box.right() << " × "
            << box.y << "…" << box.bottom() << ", dot " << l.runOut->dot.x << ", " << l.runOut->dot.y;
    }
    // Without a run-out marker only the limit line counts: a box reaching across it gives way.
    auto s = capWeek(1.3);
    s.crossing = at(120);
    auto l = layout(s);
    l.runOut.reset();
    EXPECT_TRUE(WeekChart::overLabelFits(Box{0, l.limitY - 14, 60, 14}, l));
    EXPECT_FALSE(WeekChart::overLabelFits(Box{0, l.limitY - 13, 60, 14}, l));
}

TEST(WeekChartForecast, TypicalWeeksHaveNoLimitElements) {
    auto s = capWeek(1.34);
    s.scale = SeriesScale::typicalWeeks;
    s.limitLevel.reset();
    s.crossing = at(150);
    const auto l = layout(s, 0.5);
    EXPECT_TRUE(l.hasForecast);
    EXPECT_FALSE(l.overRegion || l.overLabel || l.unspentRegion || l.unspentLabel || l.runOut);
    EXPECT_TRUE(l.ghost);
    ASSERT_EQ(l.readouts.size(), 2u);
    EXPECT_EQ(l.readouts[0].text, "1.34\u00D7");
    EXPECT_EQ(l.readouts[1].text, "0.92\u00D7");
}

TEST(WeekChartForecast, RunOutMarker) {
    auto s = capWeek(0.95); // shown even when the landing does not pass the limit
    s.crossing = at(160);
    const auto f = WeekChart::frame(s, 860, 340);
    const auto l = layout(s);
    ASSERT_TRUE(l.runOut);
    EXPECT_EQ(l.runOut->dot, (PointD{f.px(at(160)), f.topY(1.0)}));
    EXPECT_EQ(l.runOut->text, "runs out " + TimeText::shortStamp(at(160), utc()));
    EXPECT_DOUBLE_EQ(l.runOut->plateRight, f.px(at(160)) - 8);
    EXPECT_DOUBLE_EQ(l.runOut->textRight, f.px(at(160)) - 15);
    EXPECT_DOUBLE_EQ(l.runOut->textMidY, f.topY(1.0) + 16);
}

// A run-out moment that has passed is told in the past tense; one still ahead as before.
TEST(WeekChartForecast, RunOutLabelTense) {
    struct Case {
        double crossingHour; // now is hour 84
        double usedNow;
        const char* verb;
    };
    const Case cases[] = {
        {60, 1.0, "ran out "}, {84, 1.0, "ran out "}, {84.01, 0.5, "runs out "}, {160, 0.5, "runs out "}};
    for (const auto& c : cases) {
        auto s = capWeek(1.2);
        s.usedNow = c.usedNow;
        s.crossing = at(c.crossingHour);
        const auto l = layout(s);
        ASSERT_TRUE(l.runOut) << c.crossingHour;
        EXPECT_EQ(l.runOut->text, c.verb + TimeText::shortStamp(at(c.crossingHour), utc())) << c.crossingHour;
    }
}

TEST(WeekChartForecast, ReadoutSpreadAndClamp) {
    const Box top{42, 16, 760, 214};
    const auto make = [](double y1, std::optional<double> y2) {
        std::vector<Readout> r(1);
        r[0].value = 0.87;
        r[0].trueY = y1;
        if (y2) {
            r.push_back(r[0]);
            r[1].role = Readout::Role::ghost;
            r[1].trueY = *y2;
        }
        return r;
    };
    struct Case {
        const char* what;
        double y1;
        std::optional<double> y2;
        double label1, label2;
        bool leader1, leader2;
    };
    const Case cases[] = {
        {"10 apart spread to 15", 100, 110, 97.5, 112.5, true, true},
        {"lower one first", 110, 100, 112.5, 97.5, true, true},
        {"equal: first goes up", 100, 100, 92.5, 107.5, true, true},
        {"15 apart stay", 100, 115, 100, 115, false, false},
        {"one alone stays", 100, std::nullopt, 100, 0, false, false},
        {"above the axis: 6 inside", 16, std::nullopt, 22, 0, true, false},
        {"at the bottom: 6 inside", 230, std::nullopt, 224, 0, true, false},
    };
    for (const auto& c : cases) {
        const auto r = WeekChart::layoutReadouts(make(c.y1, c.y2), top, SeriesScale::capFraction);
        EXPECT_DOUBLE_EQ(r[0].labelY, c.label1) << c.what;
        EXPECT_EQ(r[0].hasLeader, c.leader1) << c.what;
        EXPECT_DOUBLE_EQ(r[0].textX, c.leader1 ? 814 : 811) << c.what;
        EXPECT_EQ(r[0].text, "87%");
        if (c.y2) {
            EXPECT_DOUBLE_EQ(r[1].labelY, c.label2) << c.what;
            EXPECT_EQ(r[1].hasLeader, c.leader2) << c.what;
        }
    }
}

TEST(WeekChartForecast, GhostOfFactorOneLiesOnTheLikelyLine) {
    auto s = capWeek(0.9);
    const auto l = layout(s, 1.0);
    ASSERT_TRUE(l.ghost);
    EXPECT_EQ(*l.ghost, l.likely);
    ASSERT_EQ(l.readouts.size(), 2u);
    EXPECT_EQ(l.readouts[1].role, Readout::Role::ghost);
    EXPECT_DOUBLE_EQ(l.readouts[1].labelY - l.readouts[0].labelY, 15);
}

TEST(WeekChartForecast, NowAndResetLabels) {
    auto s = capWeek();
    const auto f = WeekChart::frame(s, 860, 340);
    auto marks = WeekChart::nowAndReset(s, f);
    EXPECT_EQ(marks.resetLabel, "RESET");
    EXPECT_DOUBLE_EQ(marks.nowX, f.px(s.now));
    s.boundaryEstimated = true;
    marks = WeekChart::nowAndReset(s, f);
    EXPECT_EQ(marks.resetLabel, "RESET?");
    EXPECT_TRUE(marks.estimated);
}

} // namespace
} // namespace brimwell
