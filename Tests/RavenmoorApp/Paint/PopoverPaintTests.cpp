#include "RavenmoorApp/Paint/PaceRailsPaint.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Paint/WeekMiniChartPaint.hpp"

#include "../Logic/ChartFixtures.hpp"
#include "PaintTestSupport.hpp"

#include <QPainter>

#include <gtest/gtest.h>

namespace brimwell {
namespace {

using testing::canvas;
using testing::colorNear;
using testing::miniWeek;

// Rails 300 wide: the rails themselves run from x 74 to x 248 (174 wide).
constexpr double kRailsLeft = 74;
constexpr double kRailsWidth = 174;

QImage rails(const PaceRailsSpec& spec, Appearance appearance) {
    QImage image = canvas(300, 70);
    QPainter painter(&image);
    paintPaceRails(painter, QRectF(0, 5, 300, paceRailsHeight(spec)), spec, appearance);
    return image;
}

QColor at(const QImage& image, double x, double y) {
    return image.pixelColor(static_cast<int>(x), static_cast<int>(y));
}

TEST(PaceRailsPaint, OverPaceRailTurnsHotPastTheElapsedShare) {
    for (auto appearance : {Appearance::dark, Appearance::light}) {
        const PaceRailsSpec spec{0.6, 0.5, 12, 7, std::nullopt};
        const QImage image = rails(spec, appearance);
        const double y = 5 + 6; // middle of the tokens rail
        EXPECT_TRUE(colorNear(at(image, kRailsLeft + 0.25 * kRailsWidth, y), Palette::cyan(appearance)));
        // Just past the gate and the now line the gradient starts at the amber ramp's first colour.
        EXPECT_TRUE(colorNear(at(image, kRailsLeft + 0.52 * kRailsWidth, y), Palette::warn(appearance), 40));
        EXPECT_TRUE(colorNear(at(image, kRailsLeft + 0.8 * kRailsWidth, y), Palette::trackFill(appearance), 3));
        // The session rail, 19 below the tokens rail's top, is filled to the elapsed share.
        const QColor session = at(image, kRailsLeft + 0.25 * kRailsWidth, 5 + 19 + 6);
        const QColor track = at(image, kRailsLeft + 0.9 * kRailsWidth, 5 + 19 + 6);
        EXPECT_TRUE(colorNear(track, Palette::trackFill(appearance), 3));
        EXPECT_GT(session.alpha(), track.alpha());
        // The now line in ink at the elapsed share, standing 3 above the rails.
        EXPECT_TRUE(colorNear(at(image, kRailsLeft + 0.5 * kRailsWidth, 5 - 2), Palette::ink(appearance), 40));
    }
}

TEST(PaceRailsPaint, HeightsAndEmptyTokens) {
    EXPECT_EQ(paceRailsHeight({0.4, 0.5, 12, 7, std::nullopt}), 37);
    EXPECT_EQ(paceRailsHeight({0.4, 0.5, 12, 7, std::pair{QString("2:00 PM"), QString("7:00 PM")}}), 58);
    const QImage image = rails({0, 0.5, 12, 7, std::nullopt}, Appearance::dark);
    EXPECT_TRUE(colorNear(at(image, kRailsLeft + 2, 11), Palette::trackFill(Appearance::dark), 3));
}

TEST(PaceRatioPaint, SizeFollowsTheNumber) {
    const QSizeF size = paceRatioSize({0.6, 0.5, 27});
    EXPECT_GT(size.width(), 40);
    EXPECT_GT(size.height(), 35);
    QImage image = canvas(static_cast<int>(size.width()) + 4, static_cast<int>(size.height()) + 4);
    QPainter painter(&image);
    paintPaceRatio(painter, QRectF(QPointF(0, 0), size), {0.6, 0.5, 27}, Appearance::dark);
    painter.end();
    // Some pixel of the multiplier is drawn in the amber of an over-pace rate.
    bool amber = false;
    for (int y = 0; y < image.height() && !amber; ++y)
        for (int x = 0; x < image.width() && !amber; ++x)
            amber = colorNear(image.pixelColor(x, y), Palette::warn(Appearance::dark), 6);
    EXPECT_TRUE(amber);
}

TEST(WeekMiniChartPaint, KeyPixels) {
    for (auto appearance : {Appearance::dark, Appearance::light}) {
        const QColor tint = Palette::cyan(appearance);
        QImage image = canvas(334, 74);
        QPainter painter(&image);
        paintWeekMiniChart(painter, QRectF(0, 0, 334, 74), {miniWeek(), tint, {}}, appearance);
        painter.end();
        const auto m = MiniChartModel::make(miniWeek(), 334, 74, {});
        // The now dot in ink, the landing tick in the tint, nothing above the burned area.
        EXPECT_TRUE(colorNear(at(image, m.nowX + 1.5, m.nowDotY), Palette::ink(appearance), 30));
        EXPECT_TRUE(colorNear(at(image, 302, m.landingY), tint, 30));
        EXPECT_EQ(at(image, 60, 30).alpha(), 0);
        // Inside the band, after now: a faint wash of the tint.
        const QColor band = at(image, 250, (m.band[1].y + m.band[4].y) / 2 + 0);
        EXPECT_GT(band.alpha(), 0);
    }
}

TEST(WeekMiniChartPaint, EmptyWindowDrawsNothing) {
    auto s = miniWeek();
    s.windowEnd = s.windowStart;
    QImage image = canvas(334, 74);
    QPainter painter(&image);
    paintWeekMiniChart(painter, QRectF(0, 0, 334, 74), {s, Qt::red, {}}, Appearance::dark);
    painter.end();
    QImage empty = canvas(334, 74);
    EXPECT_EQ(image, empty);
}

} // namespace
} // namespace brimwell
