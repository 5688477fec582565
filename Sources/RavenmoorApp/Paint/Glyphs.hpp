#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

namespace brimwell {

// The small line icons of the popover's buttons and cards, drawn as paths so they look the
// same on every desktop whatever icon theme it has.
enum class Glyph {
    refresh,     // a circular arrow
    chart,       // axes with a rising line
    gear,        // a cog
    power,       // the power sign
    lightbulb,   // an idea: ease off
    arrowUp,     // an up arrow in a disc: spend more
    checkmark,   // copied
    copy,        // two stacked sheets
    uptrend,     // a rising zigzag line
    dashedCircle, // not yet: a dashed ring
    seal,        // done: a filled disc with a check
    warning,     // needs attention: a filled triangle with a bar
    bellSlash,   // blocked: a bell struck through
    gauge,       // a dial with dots and its needle at half: the usage gauge
};

// Draws `glyph` in `color`, centred in `rect` and fitted to its shorter side. Never fails.
void paintGlyph(QPainter& painter, const QRectF& rect, Glyph glyph, const QColor& color);

} // namespace brimwell
