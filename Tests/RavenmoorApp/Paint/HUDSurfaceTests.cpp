/*
 * Checks the HUD drawing helpers: the style a panel takes from its tint, appearance and display
 * flags, and the painted ground, panels and status badges. The painting tests draw into a canvas
 * image and compare single pixels with Palette colours. They use over() to blend a translucent
 * colour onto what lies beneath it.
 */
#include "RavenmoorApp/Paint/HUDSurface.hpp"

#include <QPainter>

#include <gtest/gtest.h>

#include "PaintTestSupport.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"

namespace brimwell {
namespace {

using testing::canvas;
using testing::colorNear;
using testing::over;

constexpr Appearance dark = Appearance::dark;
constexpr Appearance light = Appearance::light;
// The first flag is reduced transparency and the second is increased contrast, as the cases below
// use them.
constexpr DisplayFlags plain{};
constexpr DisplayFlags reduced{true, false};
constexpr DisplayFlags contrast{false, true};

// A tint adds a wash of its own colour at alpha 26 (about 10%) and a border at alpha 87. Contrast
// raises these to 46 and 191, switches to the raised card and the strong edge, and widens the
// border from 1 to 1.5. Reduced transparency changes only the sheen, turning it off.
TEST(HUDSurface, PanelStyleTable) {
    const QColor crit = Palette::crit(dark);
    const struct {
        std::optional<QColor> tint;
        DisplayFlags flags;
        PanelStyle expected;
    } cases[] = {
        {std::nullopt, plain, {Palette::card(dark), true, std::nullopt, Palette::edge(dark), 1}},
        {crit, plain, {Palette::card(dark), true, QColor(255, 93, 122, 26), QColor(255, 93, 122, 87), 1}},
        {std::nullopt, contrast, {Palette::cardRaised(dark), true, std::nullopt, Palette::edgeStrong(dark), 1.5}},
        {crit, contrast, {Palette::cardRaised(dark), true, QColor(255, 93, 122, 46), QColor(255, 93, 122, 191), 1.5}},
        {crit, reduced, {Palette::card(dark), false, QColor(255, 93, 122, 26), QColor(255, 93, 122, 87), 1}},
    };
    for (const auto& c : cases) {
        const PanelStyle style = hudPanelStyle(c.tint, dark, c.flags);
        EXPECT_EQ(style.fill, c.expected.fill);
        EXPECT_EQ(style.sheen, c.expected.sheen);
        ASSERT_EQ(style.wash.has_value(), c.expected.wash.has_value());
        if (style.wash) {
            EXPECT_EQ(style.wash->rgba(), c.expected.wash->rgba());
        }
        EXPECT_EQ(style.border.rgba(), c.expected.border.rgba());
        EXPECT_EQ(style.borderWidth, c.expected.borderWidth);
    }
}

// With reduced transparency the ground is exactly the flat ground colour at every sampled point,
// corners and edges included, so no glow is drawn.
TEST(HUDSurface, ReducedTransparencyGroundIsFlat) {
    QImage image = canvas(120, 40);
    QPainter painter(&image);
    paintHudGround(painter, QRectF(0, 0, 120, 40), dark, reduced);
    painter.end();
    for (QPoint p : {QPoint(0, 0), QPoint(12, 0), QPoint(60, 39), QPoint(119, 20)}) {
        EXPECT_TRUE(colorNear(image.pixelColor(p), Palette::ground(dark), 0)) << p.x() << "," << p.y();
    }
}

TEST(HUDSurface, GlowsFollowTheLongerSide) {
    // The violet glow sits at 92 % across, 6 % down, radius 0.85 × the longer side. In a wide,
    // short view that reaches far to the left; in a tall, narrow one the same point is far
    // down the height.
    auto glowAt = [](int w, int h, QPoint p) {
        QImage image = canvas(w, h);
        QPainter painter(&image);
        paintHudGround(painter, QRectF(0, 0, w, h), dark, plain);
        painter.end();
        return image.pixelColor(p);
    };
    const QColor ground = Palette::ground(dark);
    // In the 400×40 view the glow centre is near (368, 2.4) and the radius is 0.85 × 400 = 340.
    // The point (100,20) lies about 268 away, so it is still lit.
    const QColor wide = glowAt(400, 40, QPoint(100, 20));
    EXPECT_FALSE(colorNear(wide, ground, 0));
    // In the 40×400 view the centre is near (36.8, 24) and the radius is again 340. The point
    // (38,300), about 276 down, is lit.
    const QColor lit = glowAt(40, 400, QPoint(38, 300));
    EXPECT_FALSE(colorNear(lit, ground, 0));
    // The ground is painted fully opaque, so the canvas's transparency never shows through the
    // glows.
    EXPECT_EQ(wide.alpha(), 255);
}

// Each image is filled with the ground first, so that whatever the rounded panel leaves uncovered
// reads as ground.
TEST(HUDSurface, PanelFillBorderAndTint) {
    const QRectF rect(0, 0, 100, 60);
    auto paint = [&](std::optional<QColor> tint, Appearance a, DisplayFlags flags) {
        QImage image = canvas(100, 60);
        image.fill(Palette::ground(a));
        QPainter painter(&image);
        paintHudPanel(painter, rect, tint, 10, a, flags);
        painter.end();
        return image;
    };
    // Without the sheen the middle of a plain card is the card colour exactly.
    QImage image = paint(std::nullopt, light, reduced);
    EXPECT_TRUE(colorNear(image.pixelColor(50, 30), Palette::card(light), 0));
    // The border lies inside the shape: the left column at mid-height is the edge hairline.
    EXPECT_TRUE(colorNear(image.pixelColor(0, 30), over(Palette::edge(light), Palette::card(light)), 2));

    image = paint(std::nullopt, dark, contrast);
    EXPECT_TRUE(colorNear(image.pixelColor(0, 30), over(Palette::edgeStrong(dark), Palette::cardRaised(dark)), 2));

    const QColor crit = Palette::crit(dark);
    image = paint(crit, dark, reduced);
    // The wash lies over the card, and the border is then drawn over that washed fill rather than
    // over the plain card.
    const QColor washed = over(QColor(255, 93, 122, 26), Palette::card(dark));
    EXPECT_TRUE(colorNear(image.pixelColor(50, 30), washed, 2));
    EXPECT_TRUE(colorNear(image.pixelColor(0, 30), over(QColor(255, 93, 122, 87), washed), 2));

    // The sheen lightens the top of the card and has faded out by the bottom.
    image = paint(std::nullopt, dark, plain);
    // Red is compared because the sheen lightens toward the top and no longer shows two pixels
    // above the bottom edge.
    EXPECT_GT(image.pixelColor(50, 2).red(), Palette::card(dark).red());
    EXPECT_TRUE(colorNear(image.pixelColor(50, 58), Palette::card(dark), 1));
    // Outside the rounded corner the ground shows through.
    EXPECT_TRUE(colorNear(image.pixelColor(0, 0), Palette::ground(dark), 0));
}

// Green maps to the dim colour rather than to a green, while amber and red take the warn and crit
// colours.
TEST(HUDSurface, StatusBadge) {
    EXPECT_EQ(statusBadgeColor(Severity::green, dark), Palette::dim(dark));
    EXPECT_EQ(statusBadgeColor(Severity::amber, light), Palette::warn(light));
    EXPECT_EQ(statusBadgeColor(Severity::red, dark), Palette::crit(dark));

    const QSizeF size = statusBadgeSize(QStringLiteral("Over pace"));
    EXPECT_GT(size.width(), 18);
    EXPECT_GT(size.height(), 6);

    QImage image = canvas(static_cast<int>(size.width()), static_cast<int>(size.height()));
    image.fill(Palette::card(dark));
    QPainter painter(&image);
    paintStatusBadge(painter, QRectF(QPointF(0, 0), size), QStringLiteral("Over pace"), Severity::amber, dark);
    painter.end();
    // The outline is the amber colour at alpha 102 over the card. Four pixels in, the card shows
    // unchanged, so nothing is painted at that point inside the badge.
    const QColor outline = over(QColor(255, 194, 77, 102), Palette::card(dark));
    EXPECT_TRUE(colorNear(image.pixelColor(0, static_cast<int>(size.height() / 2)), outline, 3));
    EXPECT_TRUE(colorNear(image.pixelColor(4, static_cast<int>(size.height() / 2)), Palette::card(dark), 0));
}

} // namespace
} // namespace brimwell
