/*
 * Tests IconLayout::metrics, which scales stroke widths with the icon's side and switches details
 * on past size thresholds. It also checks the fixed ten-entry iconset list.
 */
#include "RavenmoorApp/Logic/IconLayout.hpp"

#include <string>

#include <gtest/gtest.h>

namespace brimwell {
namespace {

TEST(IconLayout, DetailsFollowTheSize) {
    const struct {
        double side;
        bool dashed;
        double capAlpha;
        bool dot;
        // Cap and curve widths have floors of 1 and 2 up to side 32. From 64 they are 0.02 and
        // 0.055 of the side (1.28, 3.52). The rim stays 1 until 0.006 of the side passes it (6.144
        // at 1024).
        double cap, curve, rim;
    } cases[] = {
        {16, false, 0.55, false, 1, 2, 1},
        {32, false, 0.55, false, 1, 2, 1},
        {64, false, 0.55, true, 1.28, 3.52, 1},
        {128, true, 0.85, true, 2.56, 7.04, 1},
        {1024, true, 0.85, true, 20.48, 56.32, 6.144},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.side);
        const auto m = IconLayout::metrics(c.side, false);
        EXPECT_EQ(m.capDashed, c.dashed);
        EXPECT_EQ(m.capAlpha, c.capAlpha);
        EXPECT_EQ(m.dot, c.dot);
        EXPECT_NEAR(m.capWidth, c.cap, 1e-9);
        EXPECT_NEAR(m.curveWidth, c.curve, 1e-9);
        EXPECT_NEAR(m.rimWidth, c.rim, 1e-9);
        EXPECT_TRUE(m.shadow);
    }
}

TEST(IconLayout, TileOfTheRoundedAndTheSquaredIcon) {
    const auto rounded = IconLayout::metrics(1024, false);
    // The rounded tile is inset 88.064 on each side, and 1024 − 2 × 88.064 = 847.872. The squared
    // icon fills the whole canvas with no corners or shadow.
    EXPECT_NEAR(rounded.tile.x, 88.064, 1e-9);
    EXPECT_NEAR(rounded.tile.width, 847.872, 1e-9);
    EXPECT_NEAR(rounded.cornerRadius, 189.669, 1e-3);

    const auto squared = IconLayout::metrics(1024, true);
    EXPECT_EQ(squared.tile, (Box{0, 0, 1024, 1024}));
    EXPECT_EQ(squared.cornerRadius, 0);
    EXPECT_FALSE(squared.shadow);
}

TEST(IconLayout, TenFilesInOrder) {
    ASSERT_EQ(IconLayout::iconsetSizes.size(), 10u);
    // Entries pair a file name with pixels. Index 1, 16x16@2x, is 32 pixels, and the last,
    // 512x512@2x, is 1024.
    EXPECT_EQ(std::string(IconLayout::iconsetSizes[1].name), "icon_16x16@2x");
    EXPECT_EQ(IconLayout::iconsetSizes[1].pixels, 32);
    EXPECT_EQ(std::string(IconLayout::iconsetSizes[9].name), "icon_512x512@2x");
    EXPECT_EQ(IconLayout::iconsetSizes[9].pixels, 1024);
}

} // namespace
} // namespace brimwell
