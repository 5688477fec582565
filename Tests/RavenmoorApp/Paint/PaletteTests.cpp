/*
 * Checks that the Palette colours resolve to fixed values for each Appearance and that the alias
 * names return the same colours as their base names. It also checks that the nebula glows, the
 * severity ramps and the chart bucket colours are built from those palette colours.
 */
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Paint/Theme.hpp"

#include <gtest/gtest.h>

namespace brimwell {
namespace {

// Shorthands for the two appearances used throughout.
constexpr Appearance dark = Appearance::dark;
constexpr Appearance light = Appearance::light;

TEST(Palette, ResolvesAgainstTheAppearance) {
    EXPECT_EQ(Palette::edge(light), QColor(92, 118, 168, 56));
    EXPECT_EQ(Palette::edge(dark), QColor(140, 180, 255, 56));
    EXPECT_EQ(Palette::cyan(dark), QColor(79, 216, 255));
    EXPECT_EQ(Palette::cyan(light), QColor(0, 126, 168));
    EXPECT_EQ(Palette::edgeStrong(light).alpha(), 115);
    EXPECT_EQ(Palette::trackFill(dark).alpha(), 41);
    // bg, hairline and accent must equal ground, edge and cyan in both appearances.
    for (Appearance a : {dark, light}) {
        EXPECT_EQ(Palette::bg(a), Palette::ground(a));
        EXPECT_EQ(Palette::hairline(a), Palette::edge(a));
        EXPECT_EQ(Palette::accent(a), Palette::cyan(a));
    }
}

TEST(Palette, NebulaAndRamps) {
    // Three glows in the order cyan, violet, good. RGB is compared exactly but alpha only within
    // 0.003, since each glow carries its own low alpha.
    const auto glows = Palette::nebula(dark);
    ASSERT_EQ(glows.size(), 3u);
    EXPECT_EQ(glows[0].color.rgb(), Palette::cyan(dark).rgb());
    EXPECT_NEAR(glows[0].color.alphaF(), 0.055, 0.003);
    EXPECT_EQ(glows[1].color.rgb(), Palette::violet(dark).rgb());
    EXPECT_EQ(glows[2].color.rgb(), Palette::good(dark).rgb());
    EXPECT_NEAR(glows[2].color.alphaF(), 0.03, 0.003);
    EXPECT_EQ(glows[1].x, 0.92);
    EXPECT_EQ(glows[2].y, 1.08);
    EXPECT_EQ(glows[2].r, 1.05);
    EXPECT_EQ(Palette::nebula(light)[0].color.rgb(), Palette::cyan(light).rgb());

    // Each ramp is a pair of colours: green runs from good to cyan, amber from warn to warnHot,
    // red from crit to critHot.
    EXPECT_EQ(severityRamp(Severity::green, light), (std::array{Palette::good(light), Palette::cyan(light)}));
    EXPECT_EQ(severityRamp(Severity::amber, dark), (std::array{Palette::warn(dark), Palette::warnHot(dark)}));
    EXPECT_EQ(severityRamp(Severity::red, dark), (std::array{Palette::crit(dark), Palette::critHot(dark)}));
}

TEST(Palette, ChartBucketColours) {
    EXPECT_EQ(chartBucketColor(ChartBucket::opus, dark), QColor::fromRgbF(0.85f, 0.35f, 0.15f));
    EXPECT_EQ(chartBucketColor(ChartBucket::sonnet, light), QColor::fromRgbF(0.16f, 0.47f, 0.84f));
    EXPECT_EQ(chartBucketColor(ChartBucket::other, light).alphaF(), 1.0f);
    // fable is the one bucket checked to differ between the appearances.
    EXPECT_NE(chartBucketColor(ChartBucket::fable, dark), chartBucketColor(ChartBucket::fable, light));
}

} // namespace
} // namespace brimwell
