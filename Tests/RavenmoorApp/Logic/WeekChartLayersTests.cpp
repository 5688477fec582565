/*
 * Tests for the layers drawn over a frame: day columns, axis lines and caption, rounded bar tops
 * and the stacked session bars. Each layer is a function of a fixture week and its
 * WeekChart::frame, so the expected positions are written in the frame's own px and botY terms.
 * The bar tests depend on the bar axis top and the 0.002-of-axis segment threshold that the frame
 * derives from the sessions.
 */
#include "RavenmoorApp/Logic/WeekChartLayers.hpp"

#include <gtest/gtest.h>

#include "ChartFixtures.hpp"

namespace brimwell {
namespace {

using namespace testing;

// Day labels indexed from Sunday. dayColumns picks from them by weekday.
const std::array<std::string, 7> kDays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The fixture window starts at Monday 09:00, so Tuesday's midnight falls at hour 15. That gives a
// partial Monday, six full days and a partial closing Monday: 8 columns. Every column but the
// first has a divider at its left edge.
TEST(WeekChartLayers, DayColumnsOfAWeekFromMondayNine) {
    const auto s = capWeek();
    const auto f = WeekChart::frame(s, 860, 340);
    const auto columns = WeekChart::dayColumns(s, f, utc(), kDays);
    ASSERT_EQ(columns.size(), 8u);
    const char* labels[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Mon"};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const bool partial = i == 0 || i == 7;
        EXPECT_EQ(columns[i].label, labels[i]) << i;
        EXPECT_EQ(columns[i].isFullDay, !partial) << i;
        EXPECT_EQ(columns[i].hasDivider, i > 0) << i;
    }
    EXPECT_DOUBLE_EQ(columns[0].xs, f.top.x);
    EXPECT_DOUBLE_EQ(columns[7].xe, f.top.right());
    EXPECT_NEAR(columns[1].xs, f.px(at(15)), 1e-9); // Tuesday's midnight

    // A window starting at midnight: its first day is full but has no divider.
    auto m = s;
    m.windowStart = at(15);
    m.windowEnd = at(15 + 168);
    const auto fromMidnight = WeekChart::dayColumns(m, WeekChart::frame(m, 860, 340), utc(), kDays);
    ASSERT_EQ(fromMidnight.size(), 7u);
    EXPECT_TRUE(fromMidnight[0].isFullDay);
    EXPECT_FALSE(fromMidnight[0].hasDivider);

    m.windowEnd = m.windowStart;
    EXPECT_TRUE(WeekChart::dayColumns(m, WeekChart::frame(m, 860, 340), utc(), kDays).empty());
}

// The cap scale runs 0–125 % in quarter steps, with only the 100 % line marked as the limit, and
// its 125 % line is the panel's top. The typical-week scale runs 0–2× in halves and has no limit
// line. The caption disappears when the norm basis is current pace.
TEST(WeekChartLayers, AxisLinesAndCaption) {
    auto s = capWeek();
    auto f = WeekChart::frame(s, 860, 340);
    auto lines = WeekChart::axisLines(s, f);
    std::vector<std::string> labels;
    for (const auto& l : lines) labels.push_back(l.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"0%", "25%", "50%", "75%", "100%", "125%"}));
    for (const auto& l : lines) EXPECT_EQ(l.isLimit, l.value == 1.0);
    EXPECT_DOUBLE_EQ(lines[5].y, f.top.y);
    EXPECT_EQ(WeekChart::axisCaption(s), WeekChart::AxisCaption::weeklyLimit);

    s.scale = SeriesScale::typicalWeeks;
    s.limitLevel.reset();
    f = WeekChart::frame(s, 860, 340);
    lines = WeekChart::axisLines(s, f);
    labels.clear();
    for (const auto& l : lines) {
        labels.push_back(l.label);
        EXPECT_FALSE(l.isLimit);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"0\u00D7", "0.5\u00D7", "1\u00D7", "1.5\u00D7", "2\u00D7"}));
    EXPECT_EQ(WeekChart::axisCaption(s), WeekChart::AxisCaption::typicalWeek);
    s.norm.basis = WeeklyNorm::Basis::currentPace;
    EXPECT_EQ(WeekChart::axisCaption(s), WeekChart::AxisCaption::none);
}

// The radius is capped by the requested 3, half the width and the height. The cases expect a plain
// rectangle when the result would be under a point, as for 1×10 and 10×0.5, or when no corner is
// asked for.
TEST(WeekChartLayers, RoundedTopRadius) {
    struct Case {
        Box rect;
        bool corners;
        double radius;
        bool plain;
    };
    const Case cases[] = {
        {{0, 0, 10, 4}, true, 3, false},
        {{0, 0, 4, 2}, true, 2, false},
        {{0, 0, 10, 1}, true, 1, false},
        {{0, 0, 1, 10}, true, 0, true},
        {{0, 0, 10, 0.5}, true, 0, true},
        {{0, 0, 10, 10}, false, 0, true},
    };
    for (const auto& c : cases) {
        const auto r = WeekChart::roundedTop(c.rect, 3, c.corners, c.corners);
        EXPECT_DOUBLE_EQ(r.radius, c.radius) << c.rect.width << "x" << c.rect.height;
        EXPECT_EQ(r.isPlain(), c.plain) << c.rect.width << "x" << c.rect.height;
    }
}

// Segments stack in mix order from the bottom. Each lower segment stays square and has its top cut
// by a 1.5-point gap, and only the topmost segment gets rounded corners and reaches the bar's full
// height.
TEST(WeekChartLayers, StackedSegmentsRoundOnlyTheTopOfTheStack) {
    auto s = capWeek();
    s.sessions = {bar(10, 15, 1.0, {{ModelClass::opus, 0.7}, {ModelClass::sonnet, 0.3}})};
    auto f = WeekChart::frame(s, 860, 340);
    auto shapes = WeekChart::sessionBars(s, f);
    ASSERT_EQ(shapes.size(), 1u);
    ASSERT_EQ(shapes[0].segments.size(), 2u);
    const auto& opus = shapes[0].segments[0];
    const auto& sonnet = shapes[0].segments[1];
    EXPECT_EQ(opus.bucket, ChartBucket::opus);
    EXPECT_TRUE(opus.shape.isPlain());
    EXPECT_NEAR(opus.shape.rect.y, f.botY(0.7) + 1.5, 1e-9); // its top cut by the gap
    EXPECT_NEAR(opus.shape.rect.bottom(), f.botY(0), 1e-9);
    EXPECT_EQ(sonnet.bucket, ChartBucket::sonnet);
    EXPECT_TRUE(sonnet.shape.topLeft && sonnet.shape.topRight);
    EXPECT_NEAR(sonnet.shape.rect.y, f.botY(1.0), 1e-9);

    // Sonnet at 0.001 of a full capped bar is under the threshold 0.0023: opus is the top.
    s.sessions = {bar(10, 15, 1.0, {{ModelClass::opus, 0.999}, {ModelClass::sonnet, 0.001}})};
    shapes = WeekChart::sessionBars(s, WeekChart::frame(s, 860, 340));
    ASSERT_EQ(shapes[0].segments.size(), 1u);
    EXPECT_FALSE(shapes[0].segments[0].shape.isPlain());
}

// The test requires the comparison to be strict. A segment exactly at the threshold is dropped,
// and it is not counted as the top either, so the segment under it becomes the top: rounded and
// not shortened by the gap.
TEST(WeekChartLayers, ASegmentExactlyAtTheThresholdIsNeitherDrawnNorKeepsTheTopFromBelow) {
    auto s = capWeek();
    // Uncalibrated bars, tallest 1.0: axis top 1.05, threshold 0.0021. Sonnet sits on it.
    const double threshold = 0.002 * (1.0 * 1.05);
    s.sessions = {bar(10, 15, 1.0, {{ModelClass::opus, 1.0 - threshold}, {ModelClass::sonnet, threshold}},
                      SessionCapBasis::uncalibrated)};
    const auto f = WeekChart::frame(s, 860, 340);
    ASSERT_EQ(0.002 * f.barTop, threshold);
    const auto shapes = WeekChart::sessionBars(s, f);
    ASSERT_EQ(shapes[0].segments.size(), 1u);
    EXPECT_EQ(shapes[0].segments[0].bucket, ChartBucket::opus);
    EXPECT_FALSE(shapes[0].segments[0].shape.isPlain()); // the drawn top is rounded
    EXPECT_NEAR(shapes[0].segments[0].shape.rect.y, f.botY(1.0 - threshold), 1e-9); // and not cut
}

// A calibrated bar over 1.0 is clipped at the cap line, and a haiku share falls in the "other"
// bucket. A bar shorter than a point is widened to 1 point, and one starting before the window is
// clipped to the panel's left edge.
TEST(WeekChartLayers, BarEdgeCases) {
    auto s = capWeek();
    // Calibrated 1.3 stops at the cap line; empty mix draws nothing; a sliver is 1 pt wide.
    s.sessions = {bar(10, 15, 1.3, {{ModelClass::haiku, 1}}), bar(20, 25, 0.5, {}),
                  bar(30, 30.001, 0.5, {{ModelClass::sonnet, 1}}), bar(-10, 2, 0.5, {{ModelClass::opus, 1}})};
    auto f = WeekChart::frame(s, 860, 340);
    auto shapes = WeekChart::sessionBars(s, f);
    ASSERT_EQ(shapes.size(), 4u);
    EXPECT_NEAR(shapes[0].segments.at(0).shape.rect.y, f.botY(1.0), 1e-9);
    EXPECT_EQ(shapes[0].segments[0].bucket, ChartBucket::other);
    EXPECT_TRUE(shapes[1].segments.empty());
    EXPECT_DOUBLE_EQ(shapes[2].segments.at(0).shape.rect.width, 1.0);
    EXPECT_DOUBLE_EQ(shapes[3].segments.at(0).shape.rect.x, f.top.x); // started before the window

    // With an uncalibrated session the 1.3 bar is drawn at 1.3, the axis following it.
    s.sessions[1].capBasis = SessionCapBasis::uncalibrated;
    f = WeekChart::frame(s, 860, 340);
    shapes = WeekChart::sessionBars(s, f);
    EXPECT_NEAR(shapes[0].segments.at(0).shape.rect.y, f.botY(1.3), 1e-9);

    // A segment 0.6 points tall or less is not filled but still lifts the next one.
    s = capWeek();
    s.sessions = {bar(10, 15, 1.0, {{ModelClass::opus, 0.005}, {ModelClass::sonnet, 0.5}})};
    f = WeekChart::frame(s, 860, 340);
    shapes = WeekChart::sessionBars(s, f);
    ASSERT_EQ(shapes[0].segments.size(), 1u);
    EXPECT_EQ(shapes[0].segments[0].bucket, ChartBucket::sonnet);
    EXPECT_NEAR(shapes[0].segments[0].shape.rect.bottom(), f.botY(0.005), 1e-9);
}

// A live session is filled only up to now (hour 84). The rest of its block, to hour 87, becomes a
// dashed outline at the same height. A live session starting at now has nothing filled, and no
// outline is drawn either.
TEST(WeekChartLayers, CurrentSessionEndsAtNowWithItsRestDashed) {
    auto s = capWeek();
    s.sessions = {bar(82, 87, 0.4, {{ModelClass::opus, 1}}, SessionCapBasis::liveGauge, true)};
    const auto f = WeekChart::frame(s, 860, 340);
    auto shapes = WeekChart::sessionBars(s, f);
    ASSERT_EQ(shapes[0].segments.size(), 1u);
    EXPECT_NEAR(shapes[0].segments[0].shape.rect.right(), f.px(at(84)), 1e-9);
    ASSERT_TRUE(shapes[0].restOfBlock);
    EXPECT_NEAR(shapes[0].restOfBlock->x, f.px(at(84)), 1e-9);
    EXPECT_NEAR(shapes[0].restOfBlock->right(), f.px(at(87)), 1e-9);
    EXPECT_NEAR(shapes[0].restOfBlock->y, f.botY(0.4), 1e-9);

    s.sessions = {bar(84, 89, 0.4, {{ModelClass::opus, 1}}, SessionCapBasis::liveGauge, true)};
    shapes = WeekChart::sessionBars(s, f);
    EXPECT_TRUE(shapes[0].segments.empty());
    EXPECT_FALSE(shapes[0].restOfBlock);
}

} // namespace
} // namespace brimwell
