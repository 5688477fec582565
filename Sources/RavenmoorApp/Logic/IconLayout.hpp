#pragma once

#include <array>

#include "RavenmoorApp/Logic/Geometry.hpp"

namespace brimwell::IconLayout {

// The app icon's measures for one pixel size: small sizes drop the dash and the dot and keep
// minimum line widths so the picture survives at 16 pixels.

// One file of the icon set: its name without extension and its side in pixels.
struct IconFile {
    const char* name;
    int pixels;
};

// The ten files of the icon set, in the order they are written.
extern const std::array<IconFile, 10> iconsetSizes;

// The store icon's file name and side; it is written beside the icon-set folder.
inline constexpr const char* storeIconName = "appstore-1024.png";
inline constexpr int storeIconPixels = 1024;

struct Metrics {
    Box tile;            // y downwards, in pixels of the icon's square
    double cornerRadius; // 0 for the squared (store) icon
    bool shadow;
    double capWidth;
    bool capDashed;
    double capAlpha;
    double curveWidth;
    bool dot;
    double rimWidth;
};

// The measures of the icon at side `side` pixels; `squared` fills the whole square with
// square corners and no shadow (the store icon).
Metrics metrics(double side, bool squared);

} // namespace brimwell::IconLayout
