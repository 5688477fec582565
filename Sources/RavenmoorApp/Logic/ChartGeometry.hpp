#pragma once

namespace brimwell {

// A point in a drawing surface's own coordinates (points, y growing downwards).
struct PointF {
    double x = 0;
    double y = 0;
    bool operator==(const PointF&) const = default;
};

// An axis-aligned rectangle in the same coordinates.
struct RectF {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double maxX() const { return x + width; }
    double minY() const { return y; }
    double maxY() const { return y + height; }
    double midY() const { return y + height / 2; }
    // Half-open containment: the left and top edges are inside, the right and bottom edges
    // are not, so two rectangles that share an edge never both claim a point.
    bool contains(PointF p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
    RectF insetBy(double d) const { return {x + d, y + d, width - 2 * d, height - 2 * d}; }

    bool operator==(const RectF&) const = default;
};

} // namespace brimwell
