#pragma once

#include <vector>

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

#include "RavenmoorApp/Logic/Geometry.hpp"
#include "RavenmoorApp/Logic/PlotGeometry.hpp"

namespace brimwell::PaintKit {

// Small helpers that keep Qt's defaults out of our drawings: every pen states its cap and
// join (Qt's default square cap overshoots line ends), dash lengths are given in points
// (Qt counts them in pen widths), and opacities multiply a colour's own alpha.

// A solid pen of `width` points with the given cap and join. A miter join keeps the drawings'
// miter limit of 10 and turns into a bevel past it: Qt's own MiterJoin clips a long spike
// at the limit instead, so the pen uses Qt's SVG miter join, which bevels like our drawings.
QPen pen(const QColor& color, double width, Qt::PenCapStyle cap = Qt::FlatCap,
         Qt::PenJoinStyle join = Qt::MiterJoin);

// Sets a dash pattern given in points (on, off, …) from phase 0; a non-positive pen width
// counts as 1.
void setDashInPoints(QPen& pen, const std::vector<double>& lengths);

// `color` with its alpha multiplied by `opacity` (0 … 1).
QColor withOpacity(QColor color, double opacity);

// A rounded rectangle with continuous corners: each corner eases out of its straight edges
// over about 1.53 × `radius` instead of meeting them as a quarter circle, the softer shape our
// panels and badges use. A radius too large for that (more than a third of the shorter side)
// gives a plain rounded rectangle with the radius clamped to half the shorter side.
QPainterPath continuousRoundedRect(const QRectF& rect, double radius);

// The logic layer's box as a Qt rectangle.
inline QRectF toRect(const Box& box) { return {box.x, box.y, box.width, box.height}; }

// An open path through `points` in order; empty for no points.
QPainterPath polyline(const std::vector<PointD>& points);

} // namespace brimwell::PaintKit
