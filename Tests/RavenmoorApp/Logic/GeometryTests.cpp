/*
 * Box::contains is half-open: the left and top edges are in, the right and bottom edges are out.
 * Two boxes sharing the edge at x=10 therefore never both claim a point. (10,5) belongs to right
 * alone, and (5,10) to neither.
 */
#include "RavenmoorApp/Logic/Geometry.hpp"

#include <gtest/gtest.h>

namespace brimwell {
namespace {

TEST(Geometry, ContainsLeavesOutTheRightAndBottomEdges) {
    const Box left{0, 0, 10, 10};
    const Box right{10, 0, 10, 10};
    const struct {
        double x, y;
        bool inLeft, inRight;
    } cases[] = {
        {0, 0, true, false},   {9.999, 5, true, false}, {10, 5, false, true},
        {20, 5, false, false}, {5, 10, false, false},   {-0.001, 5, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(left.contains(c.x, c.y), c.inLeft) << c.x << "," << c.y;
        EXPECT_EQ(right.contains(c.x, c.y), c.inRight) << c.x << "," << c.y;
    }
}

} // namespace
} // namespace brimwell
