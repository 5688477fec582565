#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

#include "RavenmoorApp/Logic/IconLayout.hpp"
#include "RavenmoorApp/Paint/ImageFile.hpp"

class QPainter;

namespace brimwell::IconArt {

// The app icon, drawn in code at each pixel size rather than stored: a dark rounded tile with
// a soft diagonal gradient, a dashed amber cap line, a green curve rising towards it with a
// fading area beneath, a dot on the curve and a faint white rim. Small sizes drop the dash
// and the dot. Fixed colours; the same icon in both appearances.

// Draws the icon into the square (0, 0, side, side) of the painter's current coordinates,
// restoring the painter's state afterwards. `squared` fills the whole square with square
// corners and no shadow (the store icon); otherwise a rounded tile inset with a soft shadow.
void draw(QPainter& painter, double side, bool squared);

// The icon as a transparent image of `side` × `side` pixels (1 … 4096; null otherwise).
QImage image(int side, bool squared);

// The icon of every window: the rounded icon at each distinct size of the icon set.
QIcon windowIcon();

// Writes the ten icon-set files ("icon_16x16.png" …) into `directory`, creating it with any
// missing parents, and "appstore-1024.png" (squared) beside it in its parent directory.
// A file that cannot be written is skipped and the others are still written; the result
// then names the first failure.
WriteResult dumpIconset(const QString& directory);

} // namespace brimwell::IconArt
