#pragma once

namespace brimwell::Contrast {

// How well a text stands out from its ground, by the WCAG 2 measure: the ratio of the two
// colours' relative luminances (each + 0.05), 1 for equal colours up to 21 for black on white.
// Body text wants at least 4.5:1, the least every text of the app keeps.

inline constexpr double minimumForText = 4.5;

// An opaque sRGB colour, components 0 … 255.
struct Rgb {
    double r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The relative luminance of `c`, 0 (black) … 1 (white).
double luminance(Rgb c);

// The contrast ratio of two opaque colours, 1 … 21, whichever is lighter.
double ratio(Rgb a, Rgb b);

// `color` at `alpha` (0 … 1) laid over the opaque `ground`.
Rgb over(Rgb color, double alpha, Rgb ground);

// `text` moved just far enough towards `toward` (black on a light ground, white on a dark one)
// to reach `minimum` against `ground`, rounded to whole components: `text` itself when it
// already does, `toward` when nothing short of it does.
Rgb readableOn(Rgb text, Rgb ground, Rgb toward, double minimum = minimumForText);

} // namespace brimwell::Contrast
