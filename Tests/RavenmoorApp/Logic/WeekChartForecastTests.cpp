#include "RavenmoorApp/Logic/WeekChartForecast.hpp"

#include <algorithm>
#include <cmath>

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

// The "% unspent" plate is painted over every line; where it stands keeps the now line and
// the window's end clear of it, late in the week too.
TEST(WeekChartForecast, UnspentLabelKeepsClearOfTheNowLine) {
    const double width = 70, height = 14, clear = 2 + WeekChart::labelAir;
    const struct {
        double nowHour;
        bool centred;
    } cases[] = {{84, true}, {150, false}, {160, false}, {167, false}};
    for (const auto& c : cases) {
        auto s = capWeek(0.4);
        s.now = at(c.nowHour);
        s.forecastLikely = {{s.now, 0.3}, {at(168), 0.4}};
        s.usedNow = 0.3;
        const auto f = WeekChart::frame(s, 860, 340);
        const auto l = WeekChart::forecastLayout(s, f, std::nullopt, utc());
        ASSERT_TRUE(l.unspentLabel) << c.nowHour;
        const Box box = WeekChart::placeUnspentLabel(l, f.top, width, height);
        EXPECT_DOUBLE_EQ(box.midY(), l.unspentLabel->centre.y) << c.nowHour;
        EXPECT_GE(box.x, l.nowX + clear - 1e-9) << c.nowHour;
        if (c.centred) {
            EXPECT_DOUBLE_EQ(box.midX(), l.unspentLabel->centre.x) << c.nowHour;
        } else if (l.endX - l.nowX >= width + 2 * clear) {
            EXPECT_LE(box.right(), l.endX - clear + 1e-9) << c.nowHour;
        }
    }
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

// Whether any point of the polyline comes within `air` of the box: every segment walked in
// steps of a tenth of a point.
bool comesNear(const WeekChart::Polyline& line, const Box& box, double air) {
    const Box around{box.x - air, box.y - air, box.width + 2 * air, box.height + 2 * air};
    for (std::size_t i = 1; i < line.size(); ++i) {
        const PointD a = line[i - 1], b = line[i];
        const int steps = std::max(1, int(std::hypot(b.x - a.x, b.y - a.y) * 10));
        for (int k = 0; k <= steps; ++k) {
            const double t = double(k) / steps;
            if (around.contains(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t)) return true;
        }
    }
    return false;
}

// The "+N% over" label moves to the free spot nearest to where it belongs (60 points left
// of the week's end, half-way between landing and limit) and stands clear of the likely
// line, the cone's edges, the run-out dot, the panel's top and the limit line; it is left
// out only when no such spot is left.
TEST(WeekChartForecast, OverLabelStandsClearOfTheForecast) {
    const double labelWidth = 62, labelHeight = 14; // "+14% over" in the chart's face
    const double air = WeekChart::labelAir - 0.01;
    struct Case {
        const char* name;
        WeekSeries series;
        bool atItsCentre; // nothing in the way where it belongs
        bool shown;
    };
    const auto spent = [] {
        // The week was spent on Friday morning; the forecast lands at 185 %, far above the
        // axis top, so the likely line runs along the panel's top edge where the label belongs.
        auto s = capWeek(1.85);
        s.usedNow = 1.0;
        s.actual = {{at(0), 0}, {at(80), 1.0}, {at(84), 1.0}};
        for (auto* curve : {&s.forecastLikely, &s.forecastHigh, &s.forecastLow}) curve->front().used = 1.0;
        s.forecastLikely[1].used = 1.45;
        s.crossing = at(80);
        return s;
    };
    const auto crossingAt = [](double hour, double landing) {
        auto s = capWeek(landing);
        s.crossing = at(hour);
        return s;
    };
    const auto steepLate = [] {
        // The forecast crawls along under the limit and shoots up in the last hours: the
        // line runs up through where the label belongs.
        auto s = capWeek(1.16);
        s.forecastLikely = {{at(84), 0.5}, {at(150), 0.95}, {at(160), 1.0}, {at(168), 1.16}};
        s.forecastHigh = {{at(84), 0.5}, {at(168), 1.3}};
        s.forecastLow = {{at(84), 0.5}, {at(168), 1.02}};
        s.crossing = at(160);
        return s;
    };
    const auto early = [] {
        // Over the limit by Tuesday night and flat from Wednesday: the label's spot is free.
        auto s = capWeek(1.2);
        s.forecastLikely = {{at(84), 0.5}, {at(110), 1.2}, {at(168), 1.2}};
        s.forecastHigh = {{at(84), 0.5}, {at(108), 1.25}, {at(168), 1.25}};
        s.forecastLow.back().used = 1.0;
        s.crossing = at(102.6);
        return s;
    };
    const auto lateNow = [] {
        // Eight hours before the reset there are 40 points between now and the end.
        auto s = capWeek(1.3);
        s.now = at(160);
        s.usedNow = 0.95;
        s.forecastLikely = {{at(160), 0.95}, {at(168), 1.3}};
        s.forecastHigh = {{at(160), 0.95}, {at(168), 1.35}};
        s.forecastLow = {{at(160), 0.95}, {at(168), 1.25}};
        s.crossing = at(162);
        return s;
    };
    const Case cases[] = {
        {"free where it belongs", early(), true, true},
        {"crossing on Friday", crossingAt(120, 1.14), false, true},
        {"a higher landing", crossingAt(158, 1.3), false, true},
        {"dot under the label's left end", crossingAt(150, 1.14), false, true},
        {"dot under its middle", crossingAt(158, 1.14), false, true},
        {"a spent week", spent(), false, true},
        {"a late crossing", steepLate(), false, true},
        {"no room between now and the end", lateNow(), false, false},
    };
    for (const auto& c : cases) {
        const auto f = WeekChart::frame(c.series, 860, 340);
        const auto l = layout(c.series);
        ASSERT_TRUE(l.overLabel && l.runOut) << c.name;
        const auto box = WeekChart::placeOverLabel(l, f.top, labelWidth, labelHeight);
        EXPECT_EQ(box.has_value(), c.shown) << c.name;
        if (!box) continue;
        const Box nominal{l.overLabel->centre.x - labelWidth / 2, l.overLabel->centre.y - labelHeight / 2,
                          labelWidth, labelHeight};
        EXPECT_EQ(*box == nominal, c.atItsCentre) << c.name;
        EXPECT_FALSE(comesNear(l.likely, *box, air)) << c.name;
        auto cone = l.cone;
        cone.push_back(cone.front());
        EXPECT_FALSE(comesNear(cone, *box, air)) << c.name;
        EXPECT_FALSE(comesNear({{f.top.x, l.limitY}, {f.top.right(), l.limitY}}, *box, air)) << c.name;
        EXPECT_FALSE(comesNear({{f.top.x, f.top.y}, {f.top.right(), f.top.y}}, *box, air)) << c.name;
        const PointD dot = l.runOut->dot;
        const double dx = dot.x - std::clamp(dot.x, box->x, box->right());
        const double dy = dot.y - std::clamp(dot.y, box->y, box->bottom());
        EXPECT_GE(std::hypot(dx, dy), 5.5 + air) << c.name;
        EXPECT_GE(box->x, l.nowX) << c.name;
        EXPECT_LE(box->right(), std::min(l.endX, f.top.right())) << c.name;
        EXPECT_LT(std::hypot(box->midX() - nominal.midX(), box->midY() - nominal.midY()), 200) << c.name;
    }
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

// The run-out text's plate stands left of the dot when it fits between now and the dot; else
// right of both, clear of the now line drawn over it and of the burned-so-far line before now;
// late in the week, where the future is narrower than the text, left of now above the limit.
TEST(WeekChartForecast, RunOutPlateStandsClearOfTheNowLine) {
    const double width = 110, height = 13; // "runs out Sun 4:00 PM" in the chart's face
    enum Where { leftOfTheDot, rightOfBoth, aboveTheLimit };
    struct Case {
        const char* name;
        double nowHour, crossingHour;
        Where where;
    } cases[] = {
        {"crossing on Sunday", 84, 160, leftOfTheDot},
        {"crossing an hour after now", 84, 85, rightOfBoth},
        {"crossing a day after now", 84, 108, rightOfBoth},  // the plate's 127 points reach back across now
        {"crossing two days after now", 84, 132, leftOfTheDot}, // clear of it
        {"spent an hour ago", 84, 83, rightOfBoth},
        {"spent a day ago", 84, 60, rightOfBoth},
        {"spent, seven hours before the reset", 161, 160, aboveTheLimit},
        {"crossing in the last hour", 166, 167, aboveTheLimit},
    };
    for (const auto& c : cases) {
        auto s = capWeek(1.3);
        s.now = at(c.nowHour);
        s.crossing = at(c.crossingHour);
        const auto f = WeekChart::frame(s, 860, 340);
        const auto l = layout(s);
        ASSERT_TRUE(l.runOut) << c.name;
        const Box plate = WeekChart::runOutPlate(*l.runOut, l.nowX, f.top.right(), width, height);
        EXPECT_EQ(plate.width, width + 17) << c.name;
        EXPECT_EQ(plate.height, height + 5) << c.name;
        EXPECT_DOUBLE_EQ(plate.midY(), c.where == aboveTheLimit ? 2 * l.runOut->dot.y - l.runOut->textMidY
                                                                : l.runOut->textMidY)
            << c.name;
        EXPECT_LE(plate.right(), f.top.right() - 6) << c.name;
        switch (c.where) {
        case leftOfTheDot: EXPECT_DOUBLE_EQ(plate.right(), l.runOut->plateRight) << c.name; break;
        case rightOfBoth: EXPECT_DOUBLE_EQ(plate.x, std::max(l.runOut->dot.x, l.nowX) + 8) << c.name; break;
        case aboveTheLimit:
            EXPECT_DOUBLE_EQ(plate.right(), l.nowX - 2) << c.name;
            EXPECT_LE(plate.bottom(), l.runOut->dot.y - 6.5) << c.name; // clear of the dot's ring
            break;
        }
        if (c.where != aboveTheLimit) {
            EXPECT_EQ(plate.right() <= l.runOut->dot.x, c.where == leftOfTheDot) << c.name;
            EXPECT_GE(plate.x, l.nowX + 2) << c.name;
        }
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

TEST(WeekChartForecast, AReadoutShortOfTheCapNeverReadsOneHundred) {
    const Box top{42, 16, 760, 214};
    std::vector<Readout> readouts(3);
    readouts[0].value = 0.995;
    readouts[1].value = 1.0;
    readouts[2].value = 1.3;
    const auto r = WeekChart::layoutReadouts(readouts, top, SeriesScale::capFraction);
    EXPECT_EQ(r[0].text, "99%");
    EXPECT_EQ(r[1].text, "100%");
    EXPECT_EQ(r[2].text, "130%");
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
