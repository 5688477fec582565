#pragma once

#include <optional>

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "RavenmoorApp/Logic/Appearance.hpp"
#include "UsageModel/Verdict.hpp"

class QPainter;

namespace brimwell {

// The surfaces every window shares: the window ground with its faint glows, the rounded card
// (hudPanel) and the outlined status badge. All follow the desktop's display options handed
// down as DisplayFlags: reduce transparency drops the glows and the card sheen, increase
// contrast raises the card fill and strengthens washes and borders.

// The window background: `ground` over the whole rectangle, then the three nebula glows
// (radius r × the larger side) unless transparency is reduced.
void paintHudGround(QPainter& painter, const QRectF& rect, Appearance appearance, DisplayFlags flags);

// How a card is drawn for a tint (none for a plain card) and the display options.
struct PanelStyle {
    QColor fill;                // card or cardRaised
    bool sheen = true;          // white 0.035 at the top fading to clear at the bottom
    std::optional<QColor> wash; // the tint at 0.1 (0.18 with increased contrast)
    QColor border;              // edge / edgeStrong, or the tint at 0.34 / 0.75
    double borderWidth = 1;     // 1, or 1.5 with increased contrast

    bool operator==(const PanelStyle&) const = default;
};

// The style of a card; never fails.
PanelStyle hudPanelStyle(std::optional<QColor> tint, Appearance appearance, DisplayFlags flags);

// The card's outline: a rounded rectangle of `radius` with continuous corners, for clipping
// the content.
QPainterPath hudPanelShape(const QRectF& rect, double radius);

// Draws the card behind the content: fill, sheen and tint wash.
void paintHudPanelBackground(QPainter& painter, const QRectF& rect, std::optional<QColor> tint, double radius,
                             Appearance appearance, DisplayFlags flags);
// Draws the card's border inside its outline, over the content.
void paintHudPanelBorder(QPainter& painter, const QRectF& rect, std::optional<QColor> tint, double radius,
                         Appearance appearance, DisplayFlags flags);
// Background then border, for callers that draw their content with its own padding.
void paintHudPanel(QPainter& painter, const QRectF& rect, std::optional<QColor> tint, double radius,
                   Appearance appearance, DisplayFlags flags);

// The colour of a status badge: green dim, amber warn, red crit.
QColor statusBadgeColor(Severity severity, Appearance appearance);

// The size of a badge for `label`: the text in Chakra Petch 11.5 bold, 9 points of padding
// left and right, 3 top and bottom.
QSizeF statusBadgeSize(const QString& label);

// Draws the badge into `rect` (usually statusBadgeSize at its origin): the label centred in
// the severity's colour and a radius-3 outline of that colour at 0.4, no fill.
void paintStatusBadge(QPainter& painter, const QRectF& rect, const QString& label, Severity severity,
                      Appearance appearance);

} // namespace brimwell
