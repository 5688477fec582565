#pragma once

namespace brimwell {

// A rectangle in points, y growing downwards, as the logic layer hands geometry to the
// painters. Unlike QRectF::contains, `contains` leaves out the right and bottom edges, so
// neighbouring boxes never both claim the point on their shared edge.
struct Box {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }

    // True when (px, py) lies within [x, right) × [y, bottom).
    bool contains(double px, double py) const { return px >= x && px < right() && py >= y && py < bottom(); }

    bool operator==(const Box&) const = default;
};

} // namespace brimwell
