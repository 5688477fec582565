/*
 * Lists the icon-set files and computes the drawing measures for one pixel size. Rounded icons sit
 * inset with a corner radius tied to the tile width; the squared store icon fills the canvas.
 */
#include "RavenmoorApp/Logic/IconLayout.hpp"

#include <algorithm>

namespace brimwell::IconLayout {

const std::array<IconFile, 10> iconsetSizes{{
    {"icon_16x16", 16},
    {"icon_16x16@2x", 32},
    {"icon_32x32", 32},
    {"icon_32x32@2x", 64},
    {"icon_128x128", 128},
    {"icon_128x128@2x", 256},
    {"icon_256x256", 256},
    {"icon_256x256@2x", 512},
    {"icon_512x512", 512},
    {"icon_512x512@2x", 1024},
}};

Metrics metrics(double s, bool squared) {
    Metrics m{};
    if (squared) {
        m.tile = {0, 0, s, s};
        m.cornerRadius = 0;
    } else {
        // At 1024 px the inset is about 88.06, the tile about 847.87 wide, and the radius about
        // 189.67.
        const double inset = 0.086 * s;
        m.tile = {inset, inset, s - 2 * inset, s - 2 * inset};
        m.cornerRadius = 0.2237 * m.tile.width;
    }
    m.shadow = !squared;
    // The floors hold at small sizes: at 16 px the cap is 1, the curve 2 (not 0.88) and the rim 1.
    m.capWidth = std::max(0.02 * s, 1.0);
    m.capDashed = s >= 128;
    m.capAlpha = m.capDashed ? 0.85 : 0.55;
    m.curveWidth = std::max(0.055 * s, 2.0);
    m.dot = s >= 64;
    m.rimWidth = std::max(0.006 * s, 1.0);
    return m;
}

} // namespace brimwell::IconLayout
