#include "RavenmoorApp/Paint/PaintKit.hpp"

#include <cmath>

#include <QPainter>

#include <gtest/gtest.h>

#include "PaintTestSupport.hpp"

namespace brimwell {
namespace {

TEST(PaintKit, PensStateCapJoinAndDashesInPoints) {
    QPen pen = PaintKit::pen(Qt::red, 2);
    EXPECT_EQ(pen.capStyle(), Qt::FlatCap);
    PaintKit::setDashInPoints(pen, {6, 4});
    EXPECT_EQ(pen.dashPattern(), (QList<qreal>{3, 2}));
    EXPECT_EQ(PaintKit::withOpacity(QColor(10, 20, 30, 200), 0.5).alpha(), 100);
}

// Strokes a V of two legs meeting at (100, 100), pointing up, whose miter would reach
// `miterRatio` half line widths above the join, with a 10-point default pen.
QImage sharpJoin(double miterRatio) {
    QImage image = testing::canvas(200, 200);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(PaintKit::pen(Qt::black, 10));
    const double spread = 80 * std::tan(std::asin(1 / miterRatio));
    QPainterPath path;
    path.moveTo(100 - spread, 180);
    path.lineTo(100, 100);
    path.lineTo(100 + spread, 180);
    painter.drawPath(path);
    return image;
}

TEST(PaintKit, MiterJoinsBevelPastALimitOfTen) {
    // Within the limit the spike is whole: 8 half widths reach 40 points above the join.
    EXPECT_GT(sharpJoin(8).pixelColor(100, 62).alpha(), 0);
    // Past it the join is cut flat at the join point, not clipped to a shorter spike.
    const QImage beyond = sharpJoin(12);
    EXPECT_EQ(beyond.pixelColor(100, 90).alpha(), 0);
    EXPECT_EQ(beyond.pixelColor(100, 60).alpha(), 0);
}

TEST(PaintKit, ContinuousCorners) {
    const QRectF rect(0, 0, 100, 60);
    const QPainterPath path = PaintKit::continuousRoundedRect(rect, 10);
    EXPECT_EQ(path.boundingRect(), rect);
    EXPECT_TRUE(path.contains(QPointF(50, 30)));
    EXPECT_TRUE(path.contains(QPointF(50, 0.5)));  // straight top edge
    EXPECT_TRUE(path.contains(QPointF(99.5, 30))); // straight right edge
    for (QPointF corner : {QPointF(1, 1), QPointF(99, 1), QPointF(99, 59), QPointF(1, 59), QPointF(2, 2)}) {
        EXPECT_FALSE(path.contains(corner)) << corner.x() << "," << corner.y();
    }
    // A radius too large for continuous corners clamps to a capsule.
    const QPainterPath capsule = PaintKit::continuousRoundedRect(QRectF(0, 0, 25, 9), 20);
    EXPECT_TRUE(capsule.contains(QPointF(4.5, 4.5)));
    EXPECT_FALSE(capsule.contains(QPointF(0.5, 0.5)));
    EXPECT_EQ(PaintKit::continuousRoundedRect(rect, 0).boundingRect(), rect);
}

} // namespace
} // namespace brimwell
