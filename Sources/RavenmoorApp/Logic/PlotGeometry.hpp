#pragma once

namespace brimwell {

// Plain geometry of the app's logic layer, in points, y growing downwards; the paint layer
// turns them into QPointF / QRectF.
struct PointD {
    double x = 0;
    double y = 0;

    bool operator==(const PointD&) const = default;
};

struct RectD {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double maxY() const { return y + height; }

    bool operator==(const RectD&) const = default;
};

} // namespace brimwell
