/*
 * Tests the meter's menu-bar image, its tray icon and its two PNG strip dumps by sampling pixels
 * at known positions. Two helpers let expectations be written in points and in straight-alpha
 * colours, whatever the image's scale. Each test builds a Reading or a UsageSnapshot, renders it,
 * and checks sizes and colours. The last tests check that unusable heights, scales or paths give a
 * null image, or a failed WriteResult that carries a message.
 */
#include "RavenmoorApp/Paint/MeterArt.hpp"

#include <cmath>
#include <limits>

#include <QFile>
#include <QFontMetricsF>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "PaintTestSupport.hpp"

namespace brimwell {
namespace {

using MeterLayout::Reading;
using testing::colorNear;

// A point of the image (in points) as a straight-alpha colour.
QColor at(const QImage& image, double x, double y) {
    // The image's device pixel ratio turns points into pixels: at ratio 2, point (6, 9) reads
    // pixel (12, 18), and a fractional point is truncated to the pixel it falls in.
    const double r = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(x * r), static_cast<int>(y * r));
}

// Only the alpha is replaced, which gives the expected look of a part drawn translucent on the
// clear canvas, such as the track at 0.2.
QColor alphaOf(QColor color, double alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

TEST(MeterArt, AnchoredBarFillsNotchAndText) {
    // A height of 18 points at scale 2 must give an image 36 pixels tall.
    const QImage image = MeterArt::menuBarImage(Reading{0.62, 0.5, true}, 18, 2);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.devicePixelRatio(), 2);
    EXPECT_EQ(image.height(), 36);
    const double textWidth = QFontMetricsF(MeterArt::menuBarFont()).horizontalAdvance(QStringLiteral("1.2\u00D7"));
    // The expected width is the text's advance plus 33 points, rounded up to whole points, then
    // doubled for scale 2.
    EXPECT_EQ(image.width(), static_cast<int>(2 * std::ceil(textWidth + 33)));

    const QColor amber = MeterArt::paceColor(Severity::amber);
    EXPECT_TRUE(colorNear(at(image, 6, 9), amber));              // token fill, 0 … 15.5
    EXPECT_TRUE(colorNear(at(image, 17, 9), alphaOf(amber, 0.2))); // track only beyond both fills
    // Both samples lie inside the notch, 0.25 points to either side of 13, so both must be clear.
    EXPECT_EQ(at(image, 12.75, 9).alpha(), 0);                    // the notch at 13 ± 1
    EXPECT_EQ(at(image, 13.25, 9).alpha(), 0);
    EXPECT_EQ(at(image, 10, 1).alpha(), 0);                       // above the bar
    // Some text pixel in the pace colour to the right of x 31.
    bool textSeen = false;
    // x 62 is point 31 at scale 2. Requiring alpha above 200 before comparing only the RGB
    // channels keeps faint antialiased glyph edges, whose colour is mixed, from counting.
    for (int x = 62; x < image.width() && !textSeen; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && colorNear(QColor(c.red(), c.green(), c.blue()), amber, 8)) {
                textSeen = true;
                break;
            }
        }
    }
    EXPECT_TRUE(textSeen);
}

TEST(MeterArt, IdleLookFromAWarmingUpSnapshot) {
    const UsageSnapshot warming = UsageSnapshot::warmingUp(Date{});
    const QImage idle = MeterArt::menuBarImage(warming, 18);
    const QImage rated = MeterArt::menuBarImage(Reading{0.5, 0.5, true}, 18);
    EXPECT_LT(idle.width(), rated.width()); // "–" is narrower than "1.0×"
    EXPECT_TRUE(colorNear(at(idle, 6, 9), alphaOf(MeterArt::idleColor(), 0.2)));
    EXPECT_TRUE(colorNear(at(idle, 13, 9), alphaOf(MeterArt::idleColor(), 0.2))); // no notch
}

TEST(MeterArt, SliverAndEmptyTokenFill) {
    const QColor green = MeterArt::paceColor(Severity::green);
    // Scale 4, so that the 2.5-point minimum fill spans whole pixels.
    const QImage sliver = MeterArt::menuBarImage(Reading{0.001, 0.5, true}, 18, 4);
    EXPECT_TRUE(colorNear(at(sliver, 2.5, 9), green, 3)); // 2.5-point minimum from x 0.5
    // The expected alpha 0.536 is a 0.42-alpha layer over the 0.2 track: 0.42 + 0.2 × (1 − 0.42).
    EXPECT_TRUE(colorNear(at(sliver, 4, 9), alphaOf(green, 0.42 + 0.2 * 0.58), 3));
    const QImage none = MeterArt::menuBarImage(Reading{0, 0.5, true}, 18, 4);
    // A zero reading shows that same layered alpha where the sliver would stand, so the minimum
    // fill is drawn only for a nonzero reading.
    EXPECT_TRUE(colorNear(at(none, 2.5, 9), alphaOf(green, 0.42 + 0.2 * 0.58), 3));
}

TEST(MeterArt, RefusesUnusableHeights) {
    // A zero height, a NaN height and an infinite scale each give a null image.
    EXPECT_TRUE(MeterArt::menuBarImage(Reading{}, 0).isNull());
    EXPECT_TRUE(MeterArt::menuBarImage(Reading{}, std::nan("")).isNull());
    EXPECT_TRUE(MeterArt::menuBarImage(Reading{}, 18, std::numeric_limits<double>::infinity()).isNull());
}

TEST(MeterArt, TrayIconIsSquareAndLetterboxed) {
    UsageSnapshot s = UsageSnapshot::warmingUp(Date{});
    WindowState w;
    w.kind = WindowKind::session5h;
    w.used = 0.62;
    w.elapsedFraction = 0.5;
    w.resetsAt = Date{} + 9000; // half of the five hours left
    w.confidence.anchored = true;
    s.meters = {w};
    // At both sides the icon is square, and the centre pixels of its top and bottom rows are
    // transparent.
    for (int side : {22, 64}) {
        const QImage icon = MeterArt::trayIcon(s, side);
        EXPECT_EQ(icon.size(), QSize(side, side));
        EXPECT_EQ(icon.pixelColor(side / 2, 0).alpha(), 0) << side; // band above
        EXPECT_EQ(icon.pixelColor(side / 2, side - 1).alpha(), 0) << side; // band below
    }
    // At 64 pixels the whole meter fits: the bar's token fill shows at its left.
    const QImage big = MeterArt::trayIcon(s, 64);
    bool amberFill = false;
    // The whole of column 4 is scanned, because this test does not fix where the meter sits
    // vertically inside the square.
    for (int y = 0; y < 64; ++y) amberFill |= colorNear(big.pixelColor(4, y), MeterArt::paceColor(Severity::amber), 3);
    EXPECT_TRUE(amberFill);
}

TEST(MeterArt, SampleStripFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("meter.png");
    ASSERT_TRUE(MeterArt::dumpSampleStrip(path));
    const QImage image(path);
    // The positions below are points doubled, so the strip is drawn at two pixels per point.
    ASSERT_EQ(image.size(), QSize(480, 156));
    const QColor background = image.pixelColor(4, 4);
    EXPECT_TRUE(colorNear(background, QColor::fromRgbF(0.12f, 0.12f, 0.12f), 1));
    // Fills from x 70 (pixels 140 …): green at the top row, amber, red at the bottom.
    EXPECT_TRUE(colorNear(image.pixelColor(160, 26), QColor::fromRgbF(0.18f, 0.8f, 0.35f), 2));
    EXPECT_TRUE(colorNear(image.pixelColor(160, 78), QColor::fromRgbF(1.0f, 0.62f, 0.04f), 2));
    EXPECT_TRUE(colorNear(image.pixelColor(160, 130), QColor::fromRgbF(1.0f, 0.27f, 0.23f), 2));
    // The red row fills 74 %: beyond it the grey track, then the dark background past the bar.
    EXPECT_TRUE(colorNear(image.pixelColor(2 * (70 + 0.8 * 150), 130),
                          testing::over(QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.3f), background), 2));
    // x 225 points, doubled, lies past the bar's end, where the pixel must match the background
    // exactly (tolerance 0).
    EXPECT_TRUE(colorNear(image.pixelColor(2 * 225, 130), background, 0));
}

TEST(MeterArt, MenuBarStripFileAndScales) {
    QTemporaryDir dir;
    const QString path = dir.filePath("menubar.png");
    ASSERT_TRUE(MeterArt::dumpMenuBarStrip(path, 1));
    const QImage one(path);
    ASSERT_FALSE(one.isNull());
    // At scale 1 the strip is 188 pixels tall, made of two panels of equal width: a dark one, then
    // a light one.
    EXPECT_EQ(one.height(), 188);
    EXPECT_EQ(one.width() % 2, 0);
    const int panel = one.width() / 2;
    EXPECT_TRUE(colorNear(one.pixelColor(2, 2), QColor::fromRgbF(0.02f, 0.02f, 0.03f), 1));
    EXPECT_TRUE(colorNear(one.pixelColor(panel + 2, 2), QColor::fromRgbF(0.97f, 0.97f, 0.98f), 1));

    ASSERT_TRUE(MeterArt::dumpMenuBarStrip(path, 4));
    const QImage four(path);
    // Scale 4 multiplies both sides: 4 × 188 = 752.
    EXPECT_EQ(four.size(), QSize(4 * one.width(), 752));
    // Nearest-neighbour scaling: every 4 × 4 block is one colour.
    EXPECT_EQ(four.pixel(4 * (panel + 40) + 3, 4 * 40 + 3), one.pixel(panel + 40, 40));

    const QString untouched = dir.filePath("none.png");
    // Zero, negative, NaN, infinite and very large scales must each fail with a message, and the
    // check after the loop confirms that none of them leaves a file behind.
    for (double scale : {0.0, -2.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e6}) {
        const WriteResult result = MeterArt::dumpMenuBarStrip(untouched, scale);
        EXPECT_FALSE(result) << scale;
        EXPECT_FALSE(result.error.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(untouched));
}

TEST(MeterArt, UnwritablePathIsReported) {
    QTemporaryDir dir;
    const WriteResult result = MeterArt::dumpSampleStrip(dir.filePath("missing/folder/meter.png"));
    EXPECT_FALSE(result);
    // The failure message must name the path that could not be written.
    EXPECT_TRUE(result.error.contains("missing/folder/meter.png"));
}

} // namespace
} // namespace brimwell
