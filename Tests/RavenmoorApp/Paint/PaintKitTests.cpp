#include "RavenmoorApp/Paint/PaintKit.hpp"

#include <gtest/gtest.h>

namespace brimwell {
namespace {

TEST(PaintKit, PensStateCapJoinAndDashesInPoints) {
    QPen pen = PaintKit::pen(Qt::red, 2);
    EXPECT_EQ(pen.capStyle(), Qt::FlatCap);
    EXPECT_EQ(pen.joinStyle(), Qt::MiterJoin);
    EXPECT_EQ(pen.miterLimit(), 5);
    PaintKit::setDashInPoints(pen, {6, 4});
    EXPECT_EQ(pen.dashPattern(), (QList<qreal>{3, 2}));
    EXPECT_EQ(PaintKit::withOpacity(QColor(10, 20, 30, 200), 0.5).alpha(), 100);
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
