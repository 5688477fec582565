/*
 * Tests for the frame that maps a week's series onto a two-panel chart: the forecast panel on top
 * and the session-bar panel below it. Every test builds a frame with WeekChart::frame from a
 * fixture week and checks it through its own mapping functions px, topY and botY, so these tests
 * pin the pixel and value numbers that the drawing and hover code depend on. The tests also cover
 * hit-testing, curve interpolation, tooltip placement and the spoken summary, each of which takes
 * a series and a view size and returns plain values.
 */
#include "RavenmoorApp/Logic/WeekChartFrame.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "ChartFixtures.hpp"
#include "UsageEngine/TimeText.hpp"

namespace brimwell {
namespace {

using namespace testing;
using WeekChart::HoverTarget;

// The left padding is 42, the right padding 58 and the top padding 16, and the top panel's height
// never drops below 80. At 340 the bar panel ends at 16+214+14+72 = 316. At heights 200 and 150 it
// ends at 182 = 16+80+14+72, which runs past the 150 view rather than shrinking.
TEST(WeekChartFrame, PanelsKeepEightyPointsAndTheBarPanelMovesDown) {
    const auto s = capWeek();
    struct Case {
        double height, topHeight, bottomMaxY;
    };
    const Case cases[] = {{340, 214, 16 + 214 + 14 + 72}, {200, 80, 182}, {150, 80, 182}};
    for (const auto& c : cases) {
        const auto f = WeekChart::frame(s, 860, c.height);
        EXPECT_EQ(f.top, (Box{42, 16, 860 - 42 - 58, c.topHeight})) << c.height;
        EXPECT_DOUBLE_EQ(f.bottom.bottom(), c.bottomMaxY) << c.height;
        EXPECT_DOUBLE_EQ(f.bottom.y, f.top.bottom() + 14);
    }
}

// px clamps a time to the window, and a NaN time lands on the left edge. On the cap scale the axis
// tops out at 1.25, so 1.0 sits at 80 % of the panel and anything above 1.25 is pinned to the
// panel's top. Negative values are not pinned at the bottom.
TEST(WeekChartFrame, MappingsClampAsTheAxesSay) {
    auto s = capWeek();
    auto f = WeekChart::frame(s, 860, 340);
    EXPECT_DOUBLE_EQ(f.px(at(-10)), f.top.x);
    EXPECT_DOUBLE_EQ(f.px(at(84)), f.top.x + f.top.width / 2);
    EXPECT_DOUBLE_EQ(f.px(at(500)), f.top.right());
    EXPECT_DOUBLE_EQ(f.px(Date::since1970(std::nan(""))), f.top.x);
    EXPECT_DOUBLE_EQ(f.topY(1.0), f.top.bottom() - 0.8 * f.top.height); // the limit at 80 %
    EXPECT_DOUBLE_EQ(f.topY(2.0), f.top.y);
    EXPECT_GT(f.topY(-0.1), f.top.bottom()); // below 0 is not clipped

    s.scale = SeriesScale::typicalWeeks;
    f = WeekChart::frame(s, 860, 340);
    EXPECT_DOUBLE_EQ(f.topY(2.5), f.topY(2.0));
    EXPECT_DOUBLE_EQ(f.topY(2.0), f.top.y);
}

// In the second case the uncalibrated 0.8 bar sets the axis: 0.8 × 1.05 = 0.84, so botY(0.8) sits
// at 1/1.05 of the panel's height. botY clamps values to the panel. An empty week gives 1.05, and
// a lone zero-height bar gives the 1e-6 floor instead of a zero axis.
TEST(WeekChartFrame, BarAxisTop) {
    auto s = capWeek();
    s.sessions = {bar(1, 2, 1.0, {}), bar(3, 4, 0.4, {}, SessionCapBasis::learnedScale)};
    EXPECT_DOUBLE_EQ(WeekChart::barAxisTop(s), 1.15);
    auto f = WeekChart::frame(s, 860, 340);
    EXPECT_NEAR(f.bottom.bottom() - f.botY(1.0), f.bottom.height / 1.15, 1e-9);

    s.sessions = {bar(1, 2, 0.4, {}), bar(3, 4, 0.8, {}, SessionCapBasis::uncalibrated), bar(5, 6, 0.6, {})};
    EXPECT_DOUBLE_EQ(WeekChart::barAxisTop(s), 0.84);
    f = WeekChart::frame(s, 860, 340);
    EXPECT_NEAR(f.bottom.bottom() - f.botY(0.8), f.bottom.height / 1.05, 1e-9);
    EXPECT_DOUBLE_EQ(f.botY(5), f.bottom.y);
    EXPECT_DOUBLE_EQ(f.botY(-1), f.bottom.bottom());

    s.sessions.clear();
    EXPECT_DOUBLE_EQ(WeekChart::barAxisTop(s), 1.05);
    s.sessions = {bar(1, 2, 0, {}, SessionCapBasis::uncalibrated)};
    EXPECT_DOUBLE_EQ(WeekChart::barAxisTop(s), 1e-6);
}

// Bars catch the pointer up to 4 points above or below the bar panel and a point beyond a bar's
// left edge. Where bars overlap, the earlier session wins. In the top panel the left and top edges
// count as inside, while the right and bottom edges do not.
TEST(WeekChartFrame, HitTestTable) {
    auto s = capWeek();
    // Two bars that overlap between hours 20 and 22, and one far right.
    s.sessions = {bar(10, 22, 0.5, {}), bar(20, 25, 0.5, {}), bar(100, 105, 0.5, {})};
    const double W = 860, H = 340;
    const auto f = WeekChart::frame(s, W, H);
    const auto xAt = [&](double hour) { return f.px(at(hour)); };
    const auto curveAt = [](Date d) {
        HoverTarget t;
        t.kind = HoverTarget::Kind::curve;
        t.at = d;
        return std::optional<HoverTarget>(t);
    };
    const auto sessionOf = [&](std::size_t i) {
        HoverTarget t;
        t.kind = HoverTarget::Kind::session;
        t.session = s.sessions[i];
        return std::optional<HoverTarget>(t);
    };
    struct Case {
        const char* what;
        PointD p;
        std::optional<HoverTarget> expected;
    };
    const Case cases[] = {
        {"on a bar", {xAt(12), f.bottom.midY()}, sessionOf(0)},
        {"overlap: first wins", {xAt(21), f.bottom.midY()}, sessionOf(0)},
        {"second bar", {xAt(24), f.bottom.midY()}, sessionOf(1)},
        {"4 pt above the bar panel", {xAt(102), f.bottom.y - 4}, sessionOf(2)},
        {"4 pt under the bar panel", {xAt(102), f.bottom.bottom() + 4}, sessionOf(2)},
        {"1 pt left of a bar", {xAt(100) - 1, f.bottom.midY()}, sessionOf(2)},
        {"in the gap between bars", {xAt(60), f.bottom.y - 3}, std::nullopt},
        {"between bars in the panel", {xAt(60), f.bottom.midY()}, std::nullopt},
        {"left edge of the top panel", {f.top.x, f.top.midY()}, curveAt(s.windowStart)},
        {"right edge of the top panel", {f.top.right(), f.top.midY()}, std::nullopt},
        {"bottom edge of the top panel", {f.top.x + 10, f.top.bottom()}, std::nullopt},
        {"top edge of the top panel", {f.top.x, f.top.y}, curveAt(s.windowStart)},
        {"middle of the top panel", {f.top.x + f.top.width / 2, f.top.midY()}, curveAt(at(84))},
        {"left padding", {10, f.top.midY()}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(WeekChart::target(s, c.p, W, H), c.expected) << c.what;

    // With a gap under 4 points the lowest strip of the top panel belongs to the bars.
    WeekChart::Padding tight;
    tight.panelGap = 2;
    const auto g = WeekChart::frame(s, W, H, tight);
    EXPECT_EQ(WeekChart::target(s, {g.px(at(60)), g.top.bottom() - 1}, W, H, tight), std::nullopt);
    const auto above = WeekChart::target(s, {g.px(at(60)), g.top.bottom() - 3}, W, H, tight);
    ASSERT_TRUE(above);
    EXPECT_EQ(above->kind, HoverTarget::Kind::curve);
    EXPECT_EQ(WeekChart::target(s, {g.px(at(12)), g.top.bottom() - 1}, W, H, tight)->kind, HoverTarget::Kind::session);

    // A zero-length window has no time to map to, so the curve gives no target.
    s.windowEnd = s.windowStart;
    EXPECT_EQ(WeekChart::target(s, {f.top.x + 5, f.top.midY()}, W, H), std::nullopt);
}

// Before the first actual point the value is held at 0.1. At hour 147 it reads the likely
// forecast, which runs from (84, 0.5) to (168, 0.9), giving 0.5 + 0.4 × 63/84 = 0.8. With no
// forecast, times after now have no value.
TEST(WeekChartFrame, ValueOnCurve) {
    auto s = capWeek(0.9);
    s.actual = {{at(10), 0.1}, {at(84), 0.5}};
    EXPECT_EQ(WeekChart::valueOnCurve(s, at(2)), (WeekChart::CurveValue{0.1, false}));
    EXPECT_EQ(WeekChart::valueOnCurve(s, at(84)), (WeekChart::CurveValue{0.5, false}));
    const auto later = WeekChart::valueOnCurve(s, at(147));
    ASSERT_TRUE(later);
    EXPECT_TRUE(later->isForecast);
    EXPECT_NEAR(later->used, 0.8, 1e-12);
    s.forecastLikely.clear();
    EXPECT_EQ(WeekChart::valueOnCurve(s, at(100)), std::nullopt);
}

// Two points share hour 2. Exactly at 2 the earlier one (0.4) is used, and past it interpolation
// starts from the later one (0.6), so hour 3 reads 0.6. Times outside the points are held at the
// end values.
TEST(WeekChartFrame, Interpolate) {
    const std::vector<SeriesPoint> points{{at(0), 0.2}, {at(2), 0.4}, {at(2), 0.6}, {at(4), 0.6}};
    struct Case {
        double hour;
        double value;
    };
    const Case cases[] = {{-1, 0.2}, {0, 0.2}, {1, 0.3}, {2, 0.4}, {3, 0.6}, {9, 0.6}};
    for (const auto& c : cases) EXPECT_NEAR(*WeekChart::interpolate(points, at(c.hour)), c.value, 1e-12) << c.hour;
    EXPECT_EQ(WeekChart::interpolate({}, at(1)), std::nullopt);
}

// The origin is normally (x + 14, y − 48). From x = W − 200 it flips to x − 224. y is clamped to
// [8, H − 104], and the lower bound of 8 wins when H − 104 is smaller.
TEST(WeekChartFrame, TooltipPlacement) {
    struct Case {
        PointD p;
        double W, H;
        PointD origin;
    };
    const Case cases[] = {
        {{100, 200}, 860, 340, {114, 152}},
        {{660, 200}, 860, 340, {436, 152}}, // x = W - 200: to the left, x - 224
        {{100, 20}, 860, 340, {114, 8}},
        {{100, 330}, 860, 340, {114, 236}}, // never lower than H - 104
        {{100, 90}, 860, 100, {114, 8}},    // a view too short: the bound itself is 8
    };
    for (const auto& c : cases) EXPECT_EQ(WeekChart::tooltipOrigin(c.p, c.W, c.H), c.origin);
}

// 0.125 rounds to 13 %. Negative usage is reported as it stands, and a crossing adds the
// projected-limit sentence.
TEST(WeekChartFrame, AccessibilitySummary) {
    auto s = capWeek();
    s.usedNow = 0.125;
    EXPECT_EQ(WeekChart::accessibilitySummary(s, utc()), "This week's usage chart. 13% of the weekly cap used so far.");
    s.scale = SeriesScale::typicalWeeks;
    s.usedNow = -0.02;
    s.crossing = at(100);
    EXPECT_EQ(WeekChart::accessibilitySummary(s, utc()),
              "This week's usage chart. -2% of a typical week used so far. Projected to reach the limit " +
                  TimeText::dayAndTime(at(100), utc()) + ".");
}

} // namespace
} // namespace brimwell
