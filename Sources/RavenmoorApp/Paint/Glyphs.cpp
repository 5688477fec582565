/*
 * Draws each icon in `Glyph` as Qt paths on a 16 × 16 grid that is scaled to the shorter side of
 * the rectangle and centred in it. The one function saves the painter, sets up that grid, draws
 * one case of the switch, and restores the painter, so callers keep their own pen, brush and
 * transform. Shapes come out either as 1.6-unit round-capped strokes or as paths filled in
 * `color`. Cut-out marks are made by subtracting one path from another.
 */
#include "RavenmoorApp/Paint/Glyphs.hpp"

#include "RavenmoorApp/Paint/PaintKit.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace brimwell {

void paintGlyph(QPainter& painter, const QRectF& rect, Glyph glyph, const QColor& color) {
    // The shorter side sets the scale. With a zero or negative size the function returns before
    // save(), so nothing is drawn and the painter is left as it was.
    const double s = std::min(rect.width(), rect.height());
    if (s <= 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Draw on a 16 x 16 grid centred in the rectangle.
    painter.translate(rect.center());
    // The pen scales along with the grid. For example, a 32 × 20 rect gives s = 20 and a factor of
    // 1.25, so the grid is 20 points square and the 1.6 line is drawn 2 points wide.
    painter.scale(s / 16, s / 16);
    // Puts grid point (8, 8) on the rect's centre, so the coordinates below run from 0 to 16
    // across the fitted square.
    painter.translate(-8, -8);
    // Kept as a named value so the dashed ring can copy it and change only the dash pattern.
    const QPen line = PaintKit::pen(color, 1.6, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);

    switch (glyph) {
    case Glyph::refresh: {
        // Qt arc angles are in sixteenths of a degree, counter-clockwise from three o'clock.
        // Starting at 60° and sweeping 280° leaves an 80° gap at the upper right, where the filled
        // arrowhead sits.
        painter.drawArc(QRectF(2.5, 2.5, 11, 11), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(13.6, 1.8);
        head.lineTo(13.6, 6.2);
        head.lineTo(9.4, 5.0);
        head.closeSubpath();
        // fillPath fills with `color` and no pen, so the head is not outlined.
        painter.fillPath(head, color);
        break;
    }
    case Glyph::chart:
        painter.drawLine(QPointF(2, 2), QPointF(2, 14));
        painter.drawLine(QPointF(2, 14), QPointF(14, 14));
        painter.drawPolyline(QPolygonF({QPointF(4, 11), QPointF(7, 7), QPointF(10, 9), QPointF(14, 3)}));
        break;
    case Glyph::gear: {
        QPainterPath cog;
        // Eight teeth at 45° steps, each a 1.7-radius disc centred 6 out. They overlap the
        // 5.2-radius body (6 − 1.7 = 4.3) and reach 7.7 from the centre, just inside the grid.
        for (int i = 0; i < 8; ++i) {
            const double a = i * std::numbers::pi / 4;
            cog.addEllipse(QPointF(8 + 6 * std::cos(a), 8 + 6 * std::sin(a)), 1.7, 1.7);
        }
        cog.addEllipse(QPointF(8, 8), 5.2, 5.2);
        // WindingFill makes overlapping subpaths add together instead of cancelling. simplified()
        // then merges teeth and body into one outline before the 2.1-radius hole is cut from it.
        cog.setFillRule(Qt::WindingFill);
        QPainterPath hole;
        hole.addEllipse(QPointF(8, 8), 2.1, 2.1);
        painter.fillPath(cog.simplified().subtracted(hole), color);
        break;
    }
    case Glyph::power:
        // From 125° a 290° sweep ends at 55°, leaving a 70° gap centred on twelve o'clock for the
        // stem drawn next.
        painter.drawArc(QRectF(2.5, 3, 11, 11), 125 * 16, 290 * 16);
        painter.drawLine(QPointF(8, 1.5), QPointF(8, 8));
        break;
    case Glyph::lightbulb: {
        QPainterPath bulb;
        bulb.addEllipse(QRectF(3.5, 1, 9, 9));
        bulb.addRect(QRectF(5.8, 8, 4.4, 3.6));
        // Same union as the cog: the bulb and its neck fill as one shape.
        bulb.setFillRule(Qt::WindingFill);
        painter.fillPath(bulb.simplified(), color);
        painter.drawLine(QPointF(6, 13.2), QPointF(10, 13.2));
        painter.drawLine(QPointF(6.8, 15), QPointF(9.2, 15));
        break;
    }
    case Glyph::arrowUp: {
        QPainterPath disc;
        disc.addEllipse(QRectF(1, 1, 14, 14));
        QPainterPath arrow;
        arrow.moveTo(8, 3.8);
        arrow.lineTo(12, 8.2);
        arrow.lineTo(9.3, 8.2);
        arrow.lineTo(9.3, 12);
        arrow.lineTo(6.7, 12);
        arrow.lineTo(6.7, 8.2);
        arrow.lineTo(4, 8.2);
        arrow.closeSubpath();
        // The arrow is cut out of the disc, so the surface underneath shows through it.
        painter.fillPath(disc.subtracted(arrow), color);
        break;
    }
    case Glyph::checkmark:
        painter.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
        break;
    case Glyph::copy:
        painter.drawRoundedRect(QRectF(5, 5, 8.5, 9.5), 1.5, 1.5);
        painter.drawPolyline(QPolygonF({QPointF(3, 10.5), QPointF(2.5, 10.5), QPointF(2.5, 1.5), QPointF(10, 1.5),
                                        QPointF(10, 2.5)}));
        break;
    case Glyph::uptrend:
        painter.drawPolyline(QPolygonF({QPointF(1.5, 13), QPointF(5.5, 8), QPointF(8.5, 10.5), QPointF(14.5, 3)}));
        painter.drawPolyline(QPolygonF({QPointF(10.5, 3), QPointF(14.5, 3), QPointF(14.5, 7)}));
        break;
    case Glyph::dashedCircle: {
        QPen dashed = line;
        // Qt dash lengths are in multiples of the pen width, so each dash and each space is 1.6 ×
        // 1.6 = 2.56 grid units.
        dashed.setDashPattern({1.6, 1.6});
        painter.setPen(dashed);
        painter.drawEllipse(QRectF(2, 2, 12, 12));
        break;
    }
    case Glyph::seal: {
        QPainterPath disc;
        disc.addEllipse(QRectF(1, 1, 14, 14));
        QPainterPath tick;
        tick.moveTo(4.5, 8.2);
        tick.lineTo(7, 10.7);
        tick.lineTo(11.5, 5.5);
        QPainterPathStroker stroker;
        stroker.setWidth(1.8);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        // The stroker turns the open tick line into a 1.8-wide area, so it can be subtracted from
        // the disc like a filled shape.
        painter.fillPath(disc.subtracted(stroker.createStroke(tick)), color);
        break;
    }
    case Glyph::warning: {
        QPainterPath triangle;
        triangle.moveTo(8, 1.2);
        triangle.lineTo(15.2, 14.5);
        triangle.lineTo(0.8, 14.5);
        triangle.closeSubpath();
        QPainterPath mark;
        mark.addRect(QRectF(7.1, 5, 1.8, 5.2));
        mark.addEllipse(QRectF(7, 11.2, 2, 2));
        painter.fillPath(triangle.subtracted(mark), color);
        break;
    }
    case Glyph::bellSlash: {
        QPainterPath bell;
        bell.moveTo(3, 12);
        bell.cubicTo(4.5, 10, 4, 7, 4.5, 5.5);
        bell.cubicTo(5.2, 2.6, 10.8, 2.6, 11.5, 5.5);
        bell.cubicTo(12, 7, 11.5, 10, 13, 12);
        bell.closeSubpath();
        bell.addEllipse(QRectF(6.6, 12.3, 2.8, 2.8));
        // The bell body and the clapper disc are filled together. The slash is then stroked over
        // them with a round-capped pen.
        painter.fillPath(bell, color);
        painter.setPen(PaintKit::pen(color, 1.6, Qt::RoundCap));
        painter.drawLine(QPointF(2, 2), QPointF(14, 14));
        break;
    }
    case Glyph::gauge: {
        painter.drawEllipse(QPointF(8, 8), 6.8, 6.8);
        // The dots and the pivot are filled only, with no outline.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (int i = 0; i < 5; ++i) {
            // i = 0 … 4 gives 150°, 120°, 90°, 60° and 30°. The sine is subtracted because screen
            // y grows downward, which puts the dots on an arc above the pivot at (8, 9.5). For
            // example, i = 2 lands at (8, 5.1).
            const double a = (150 - 30 * i) * std::numbers::pi / 180;
            painter.drawEllipse(QPointF(8 + 4.4 * std::cos(a), 9.5 - 4.4 * std::sin(a)), 0.75, 0.75);
        }
        painter.drawEllipse(QPointF(8, 9.5), 1.5, 1.5);
        painter.setPen(PaintKit::pen(color, 1.4, Qt::RoundCap));
        // The needle points straight up, the middle of the dot arc.
        painter.drawLine(QPointF(8, 9.5), QPointF(8, 4.6));
        break;
    }
    }
    // Undoes the transform, pen, brush and antialiasing set above.
    painter.restore();
}

} // namespace brimwell
