/*
 * Paints the surfaces that windows share: the ground with its radial glows, the rounded card and
 * the outlined status badge. Card colours come from hudPanelStyle, which turns a tint and the
 * DisplayFlags into a PanelStyle. The background and border painters each ask it again with the
 * same arguments, so the two layers agree, and a caller can draw content between them. The badge
 * measurement and the badge painting use the same font constants, so a rect sized by
 * statusBadgeSize fits the drawn label.
 */
#include "RavenmoorApp/Paint/HUDSurface.hpp"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "RavenmoorApp/Paint/HUDType.hpp"
#include "RavenmoorApp/Paint/PaintKit.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"

namespace brimwell {
namespace {

// Shared by statusBadgeSize and paintStatusBadge, so the measured size matches the drawn text.
constexpr double badgeFontSize = 11.5;
constexpr double badgePadX = 9;
constexpr double badgePadY = 3;

QColor clearOf(QColor color) {
    // Fading to the same colour at alpha 0 rather than to transparent black keeps the edge
    // of a glow from turning grey on the way out.
    color.setAlpha(0);
    return color;
}

// Strokes `path` of a rounded rectangle inside its edge: the rectangle is inset by half the
// line width so the whole line lies within the shape.
void strokeInside(QPainter& painter, const QRectF& rect, double radius, const QPen& pen) {
    // For example, a 1.5-wide pen insets the rect by 0.75 on each side and turns radius 10 into
    // 9.25, so the inner curve stays concentric. The max keeps a radius smaller than half the pen
    // at 0 rather than negative.
    const double half = pen.widthF() / 2;
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(hudPanelShape(inner, std::max(radius - half, 0.0)));
}

} // namespace

void paintHudGround(QPainter& painter, const QRectF& rect, Appearance appearance, DisplayFlags flags) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect, Palette::ground(appearance));
    // Glow radii scale with the larger side. On a 400 × 300 rect, a glow with r = 0.5 reaches 200
    // points.
    const double side = std::max(rect.width(), rect.height());
    // An empty rect skips the gradients, whose radius would otherwise be zero.
    if (!flags.reduceTransparency && side > 0) {
        for (const Palette::Glow& glow : Palette::nebula(appearance)) {
            const QPointF centre(rect.left() + glow.x * rect.width(), rect.top() + glow.y * rect.height());
            QRadialGradient gradient(centre, glow.r * side);
            gradient.setColorAt(0, glow.color);
            gradient.setColorAt(1, clearOf(glow.color));
            // Each glow fills the whole rect, so later glows in the list are layered over earlier
            // ones.
            painter.fillRect(rect, gradient);
        }
    }
    painter.restore();
}

PanelStyle hudPanelStyle(std::optional<QColor> tint, Appearance a, DisplayFlags flags) {
    const bool ic = flags.increaseContrast;
    PanelStyle style;
    style.fill = ic ? Palette::cardRaised(a) : Palette::card(a);
    style.sheen = !flags.reduceTransparency;
    if (tint) {
        // A tint brings both a wash and a tinted border. With increased contrast these are 0.18
        // and 0.75 instead of 0.1 and 0.34.
        style.wash = PaintKit::withOpacity(*tint, ic ? 0.18 : 0.1);
        style.border = PaintKit::withOpacity(*tint, ic ? 0.75 : 0.34);
    } else {
        // Without a tint there is no wash, and the border uses the neutral edge colours.
        style.border = ic ? Palette::edgeStrong(a) : Palette::edge(a);
    }
    style.borderWidth = ic ? 1.5 : 1;
    return style;
}

QPainterPath hudPanelShape(const QRectF& rect, double radius) {
    return PaintKit::continuousRoundedRect(rect, radius);
}

void paintHudPanelBackground(QPainter& painter, const QRectF& rect, std::optional<QColor> tint, double radius,
                             Appearance appearance, DisplayFlags flags) {
    const PanelStyle style = hudPanelStyle(tint, appearance, flags);
    const QPainterPath shape = hudPanelShape(rect, radius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillPath(shape, style.fill);
    if (style.sheen) {
        // The gradient runs top to bottom, so the white fades out down the card.
        QLinearGradient sheen(rect.topLeft(), rect.bottomLeft());
        QColor white(255, 255, 255);
        white.setAlphaF(0.035f);
        sheen.setColorAt(0, white);
        sheen.setColorAt(1, clearOf(white));
        painter.fillPath(shape, sheen);
    }
    // The wash goes last, so the tint lies over the fill and the sheen.
    if (style.wash) painter.fillPath(shape, *style.wash);
    painter.restore();
}

void paintHudPanelBorder(QPainter& painter, const QRectF& rect, std::optional<QColor> tint, double radius,
                         Appearance appearance, DisplayFlags flags) {
    const PanelStyle style = hudPanelStyle(tint, appearance, flags);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is stroked inside the outline, so it is not clipped by the card's own shape.
    strokeInside(painter, rect, radius, PaintKit::pen(style.border, style.borderWidth));
    painter.restore();
}

void paintHudPanel(QPainter& painter, const QRectF& rect, std::optional<QColor> tint, double radius,
                   Appearance appearance, DisplayFlags flags) {
    paintHudPanelBackground(painter, rect, tint, radius, appearance, flags);
    paintHudPanelBorder(painter, rect, tint, radius, appearance, flags);
}

QColor statusBadgeColor(Severity severity, Appearance a) {
    switch (severity) {
    case Severity::green: return Palette::dim(a);
    case Severity::amber: return Palette::warn(a);
    // Red breaks out to the shared return below, which also answers crit for any value no case
    // matches.
    case Severity::red: break;
    }
    return Palette::crit(a);
}

QSizeF statusBadgeSize(const QString& label) {
    const QFontMetricsF metrics(HUDType::chakraFont(badgeFontSize, QFont::Bold));
    // Both sides are rounded up to whole points. For example, a 41.3-wide label gives 42 + 18 = 60
    // wide.
    return {std::ceil(metrics.horizontalAdvance(label)) + 2 * badgePadX, std::ceil(metrics.height()) + 2 * badgePadY};
}

void paintStatusBadge(QPainter& painter, const QRectF& rect, const QString& label, Severity severity,
                      Appearance appearance) {
    const QColor color = statusBadgeColor(severity, appearance);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(HUDType::chakraFont(badgeFontSize, QFont::Bold));
    painter.setPen(Palette::readable(color, appearance));
    // The text is drawn first, then the outline over it. There is no fill, so the badge shows the
    // surface it sits on.
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, label);
    strokeInside(painter, rect, 3, PaintKit::pen(PaintKit::withOpacity(color, 0.4), 1));
    painter.restore();
}

} // namespace brimwell
