/*
 * Paints the popover week card's small chart by asking MiniChartModel for every coordinate and
 * then drawing, back to front, the dashed cap line, the forecast band, the filled use-so-far
 * curve, the glowing dashed likely line, the now marker and the landing tick with its label. All
 * positions come from the model relative to the rectangle's top-left, so the painter is translated
 * once and restored at the end; nothing here computes data.
 */
#include "RavenmoorApp/Paint/WeekMiniChartPaint.hpp"

#include "RavenmoorApp/Paint/DashPaint.hpp"
#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/PaintKit.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace brimwell {
using PaintKit::polyline;

void paintWeekMiniChart(QPainter& painter, const QRectF& rect, const WeekMiniChartSpec& spec, Appearance appearance) {
    const auto m = MiniChartModel::make(spec.series, rect.width(), rect.height(), spec.margins);
    // Returning before save() leaves the painter untouched when the model has nothing to show.
    if (m.empty) return;
    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF plot(m.plot.x, m.plot.y, m.plot.width, m.plot.height);

    // Drawn first so the band and curves paint over the cap line where they cross it.
    if (m.capY) {
        const QColor violet = Palette::violet(appearance);
        QPen pen = PaintKit::pen(PaintKit::withOpacity(violet, 0.7), 1, Qt::FlatCap, Qt::MiterJoin);
        PaintKit::setDashInPoints(pen, {4, 3});
        painter.setPen(pen);
        painter.drawLine(QPointF(plot.left(), *m.capY), QPointF(plot.right(), *m.capY));
        DashPaint::drawAnchored(painter, QPointF(plot.left() + 1, *m.capY - 6), 0, 0.5, QStringLiteral("cap"),
                                HUDType::chakraFont(8, QFont::Bold), PaintKit::withOpacity(violet, 0.9));
    }

    if (!m.band.empty()) {
        QPainterPath band = polyline(m.band);
        band.closeSubpath();
        // The band fades left to right, from 32% tint at bandStartX to 4% at bandEndX.
        QLinearGradient gradient(m.bandStartX, 0, m.bandEndX, 0);
        gradient.setColorAt(0, PaintKit::withOpacity(spec.tint, 0.32));
        gradient.setColorAt(1, PaintKit::withOpacity(spec.tint, 0.04));
        painter.fillPath(band, gradient);
    }

    const QColor ink = Palette::ink(appearance);
    if (!m.actual.empty()) {
        QPainterPath area = polyline(m.actual);
        // The fill path runs from the curve's end down to the plot's bottom at nowX and back to
        // the left edge; the stroke uses a fresh polyline so those closing edges are not outlined.
        area.lineTo(m.nowX, plot.bottom());
        area.lineTo(plot.left(), plot.bottom());
        area.closeSubpath();
        QLinearGradient gradient(0, plot.top(), 0, plot.bottom());
        gradient.setColorAt(0, PaintKit::withOpacity(ink, 0.16));
        gradient.setColorAt(1, PaintKit::withOpacity(ink, 0.02));
        painter.fillPath(area, gradient);
        painter.strokePath(polyline(m.actual), PaintKit::pen(ink, 1.8, Qt::FlatCap, Qt::RoundJoin));
    }

    if (!m.likely.empty()) {
        const QPainterPath likely = polyline(m.likely);
        // A soft glow in place of a blur filter: wider, fainter strokes under the line.
        for (const auto& [width, opacity] : {std::pair{7.0, 0.08}, std::pair{4.5, 0.14}}) {
            painter.strokePath(likely, PaintKit::pen(PaintKit::withOpacity(spec.tint, opacity), width, Qt::RoundCap,
                                                     Qt::RoundJoin));
        }
        // The sharp dashed line goes on top of the two glow strokes, so it stays crisp.
        QPen pen = PaintKit::pen(spec.tint, 1.8, Qt::RoundCap, Qt::MiterJoin);
        PaintKit::setDashInPoints(pen, {4, 3});
        painter.strokePath(likely, pen);
    }

    painter.setPen(PaintKit::pen(Palette::edgeStrong(appearance), 1));
    // The now line reaches 2 points above the plot; the 6-point dot is centred on nowX and
    // nowDotY.
    painter.drawLine(QPointF(m.nowX, plot.top() - 2), QPointF(m.nowX, plot.bottom()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    painter.drawEllipse(QRectF(m.nowX - 3, m.nowDotY - 3, 6, 6));

    painter.setPen(PaintKit::pen(spec.tint, 2));
    // A 4-point tick in the right margin, with the label starting 6 points out, vertically centred
    // on landingY.
    painter.drawLine(QPointF(plot.right(), m.landingY), QPointF(plot.right() + 4, m.landingY));
    DashPaint::drawAnchored(painter, QPointF(plot.right() + 6, m.landingY), 0, 0.5,
                            QString::fromStdString(m.landingLabel), HUDType::monoFont(9.5),
                            Palette::readable(spec.tint, appearance));
    painter.restore();
}

} // namespace brimwell
