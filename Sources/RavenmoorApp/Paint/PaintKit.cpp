#include "RavenmoorApp/Paint/PaintKit.hpp"

#include <algorithm>

namespace brimwell::PaintKit {

QPen pen(const QColor& color, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join) {
    QPen p(color);
    p.setWidthF(width);
    p.setCapStyle(cap);
    p.setJoinStyle(join);
    p.setMiterLimit(5);
    return p;
}

void setDashInPoints(QPen& pen, const std::vector<double>& lengths) {
    const double width = pen.widthF() > 0 ? pen.widthF() : 1.0;
    QList<qreal> pattern;
    for (double length : lengths) pattern.append(length / width);
    pen.setDashPattern(pattern);
    pen.setDashOffset(0);
}

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return color;
}

} // namespace brimwell::PaintKit
