#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>

#include "RavenmoorApp/Logic/MeterLayout.hpp"
#include "RavenmoorApp/Paint/ImageFile.hpp"
#include "UsageModel/UsageSnapshot.hpp"

class QPainter;

namespace brimwell::MeterArt {

// The menu-bar meter picture: a 25-point capsule where the 5-hour window's elapsed share and
// spent share lie over each other, a transparent notch at now, and the burn rate beside it,
// all in the pace rule's colour; a neutral dash and an empty bar when the meter has no
// measured reading. It carries fixed colours of its own, never the palette's, and the same
// picture in both appearances. Also the two developer strips written as PNG files.

// The pace colour of the status-item image for a severity (sRGB, opaque).
QColor paceColor(Severity severity);
// The colour of the status-item image without a measured reading.
QColor idleColor();
// The status-item font: the system font, bold, 12 points (logical pixels).
QFont menuBarFont();

// Paints the meter `look` with its top-left corner at the painter's origin, for an image of
// `height` points; `textOnly` leaves the bar out and starts the text at x 0.
void paintMeter(QPainter& painter, const MeterLayout::Look& look, double height, bool textOnly = false);

// The status-item image of a reading at `height` points, drawn for a display of
// `devicePixelRatio` pixels per point (the image carries that ratio). Transparent around
// the drawing; never a null image for a positive finite height up to 1,000 points.
QImage menuBarImage(const MeterLayout::Reading& reading, double height, double devicePixelRatio = 1);

// The status-item image of a snapshot's live meter (the 5-hour window, else the binding
// one, else the idle look).
QImage menuBarImage(const UsageSnapshot& snapshot, double height, double devicePixelRatio = 1);

// The status-item image at its own 18 points, drawn `pixelHeight` pixels high (1 … 1,000;
// null otherwise) for a panel that shows icons that high: as wide as the image's own
// width at that scale, rounded up, so it stays a wide picture with the capsule at its left
// and the rate at its right. The image carries the matching device pixel ratio.
QImage trayPicture(const MeterLayout::Look& look, int pixelHeight);

// A square tray icon of `side` pixels, for the old X11 tray that only holds squares: the
// status-item image `look` (laid out at 18 points) letterboxed into it, or its text alone
// when the whole meter would shrink the text below legibility.
QImage trayIcon(const MeterLayout::Look& look, int side);
inline QImage trayIcon(const UsageSnapshot& snapshot, int side) {
    return trayIcon(MeterLayout::look(MeterLayout::reading(snapshot), MeterLayout::trayPointHeight), side);
}

// Writes the 480 × 156 pixel sample strip (three bars: green, amber, red) to `path`.
WriteResult dumpSampleStrip(const QString& path);

// Writes the menu-bar strip (the seven status-item cases on a dark and a light panel) to
// `path`, enlarged by `scale` with hard pixel edges. A scale that is not finite, not
// positive, or that would make either side exceed 16,384 pixels writes nothing.
WriteResult dumpMenuBarStrip(const QString& path, double scale);

} // namespace brimwell::MeterArt
