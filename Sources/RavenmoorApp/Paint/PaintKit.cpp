#include "RavenmoorApp/Paint/PaintKit.hpp"

#include <algorithm>

namespace brimwell::PaintKit {

QPen pen(const QColor& color, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join) {
    QPen p(color);
    p.setWidthF(width);
    p.setCapStyle(cap);
    p.setJoinStyle(join == Qt::MiterJoin ? Qt::SvgMiterJoin : join);
    p.setMiterLimit(10);
    return p;
}

void setDashInPoints(QPen& pen, const std::vector<double>& lengths) {
    const double width = pen.widthF() > 0 ? pen.widthF() : 1.0;
    QList<qreal> pattern;
    for (double length : lengths) pattern.append(length / width);
    pen.setDashPattern(pattern);
    pen.setDashOffset(0);
}

namespace {

// One corner, from the end of the incoming edge to the start of the outgoing one, as
// multiples of the radius along the incoming edge (a, measured back from the corner) and
// along the outgoing edge (b): a moveTo-less list of three cubic segments.
constexpr double cornerReach = 1.52866471;
constexpr double corner[9][2] = {
    {1.08849323, 0},          {0.86840689, 0},          {0.63149399, 0.07491100},
    {0.37282392, 0.16905700}, {0.16905700, 0.37282392}, {0.07491100, 0.63149399},
    {0, 0.86840689},          {0, 1.08849323},          {0, cornerReach},
};

} // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    const double shorter = std::min(rect.width(), rect.height());
    const double r = std::max(radius, 0.0);
    if (r <= 0 || shorter <= 0) {
        path.addRect(rect);
        return path;
    }
    if (cornerReach * r > shorter / 2) {
        const double clamped = std::min(r, shorter / 2);
        path.addRoundedRect(rect, clamped, clamped);
        return path;
    }
    // Corners clockwise from the top right: the corner point, the direction back along the
    // edge that arrives at it, and the direction along the edge that leaves it.
    const struct {
        QPointF at, back, out;
    } corners[] = {
        {rect.topRight(), {-1, 0}, {0, 1}},
        {rect.bottomRight(), {0, -1}, {-1, 0}},
        {rect.bottomLeft(), {1, 0}, {0, -1}},
        {rect.topLeft(), {0, 1}, {1, 0}},
    };
    auto point = [&](const auto& c, double a, double b) { return c.at + (c.back * a + c.out * b) * r; };
    path.moveTo(point(corners[3], 0, cornerReach));
    for (const auto& c : corners) {
        path.lineTo(point(c, cornerReach, 0));
        for (int i = 0; i < 9; i += 3) {
            path.cubicTo(point(c, corner[i][0], corner[i][1]), point(c, corner[i + 1][0], corner[i + 1][1]),
                         point(c, corner[i + 2][0], corner[i + 2][1]));
        }
    }
    path.closeSubpath();
    return path;
}

QPainterPath polyline(const std::vector<PointD>& points) {
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x, points[i].y);
    return path;
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return color;
}

} // namespace brimwell::PaintKit
