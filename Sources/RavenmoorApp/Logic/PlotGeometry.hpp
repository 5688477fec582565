#pragma once

namespace brimwell {

// A point of a chart in points, y growing downwards, as the logic layer hands polylines to
// the painters (rectangles are Box, in Geometry.hpp).
struct PointD {
    double x = 0;
    double y = 0;

    bool operator==(const PointD&) const = default;
};

} // namespace brimwell
