#pragma once

#include <string>
#include <string_view>

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "RavenmoorApp/Logic/Appearance.hpp"
#include "RavenmoorApp/Logic/DashboardModel.hpp"
#include "RavenmoorApp/Logic/Geometry.hpp"
#include "RavenmoorApp/Logic/PlotGeometry.hpp"

class QPainter;

namespace brimwell::DashPaint {

// Small drawing helpers the dashboard's paint functions share: the desktop's label colours,
// the week's tint, system fonts in logical points, and text placed by an anchor of its box.

// The label colours of the platform for an appearance: primary, secondary and tertiary text.
QColor primary(Appearance a);
QColor secondary(Appearance a);
QColor tertiary(Appearance a);

// The colour of a week tint in an appearance.
QColor tint(Dashboard::Tint t, Appearance a);

// The system UI font at `size` logical points and `weight`.
QFont systemFont(double size, QFont::Weight weight);
// The system's fixed-pitch font at `size` logical points and `weight`.
QFont monoSystemFont(double size, QFont::Weight weight);
// `font` with a letter spacing of `tracking` points.
QFont tracked(QFont font, double tracking);

// Text from UTF-8.
inline QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The size of a one-line text in a font.
QSizeF textSize(const QString& text, const QFont& font);

// Draws one line of text so that the point (ax, ay) of its box, given as fractions of the
// box's width and height (0,0 top-left ... 1,1 bottom-right), lies on `at`. Returns the box.
QRectF drawAnchored(QPainter& p, QPointF at, double ax, double ay, const QString& text, const QFont& font,
                    const QColor& color);

// Draws text wrapped into `width` from `topLeft`; returns its height. At most `maxLines`
// lines when positive (the last one elided).
double drawWrapped(QPainter& p, QPointF topLeft, double width, const QString& text, const QFont& font,
                   const QColor& color, int maxLines = 0);
// The height `drawWrapped` would take.
double wrappedHeight(double width, const QString& text, const QFont& font, int maxLines = 0);

// A rounded rectangle path with all four corners rounded (radius clamped to half a side).
QPainterPath roundedRect(const QRectF& r, double radius);

inline QPointF qp(PointD p) { return {p.x, p.y}; }

} // namespace brimwell::DashPaint
