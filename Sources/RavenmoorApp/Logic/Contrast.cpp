/*
 * Measures contrast in the WCAG 2 way: each channel is linearised, the channels are weighted into
 * a luminance, and two luminances form a ratio. over blends a translucent colour onto a ground.
 * readableOn walks in 1% steps towards a target colour until the ratio is reached.
 */
#include "RavenmoorApp/Logic/Contrast.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell::Contrast {
namespace {

// Components are clamped to 0…255 first. Below 0.03928 the sRGB curve is linear; above it, it is a
// power curve.
double linear(double component) {
    const double c = std::clamp(component, 0.0, 255.0) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Rgb mix(Rgb from, Rgb to, double t) {
    // Each blended component is rounded, so readableOn only returns whole components.
    return {std::round(from.r + (to.r - from.r) * t), std::round(from.g + (to.g - from.g) * t),
            std::round(from.b + (to.b - from.b) * t)};
}

} // namespace

double luminance(Rgb c) { return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b); }

double ratio(Rgb a, Rgb b) {
    const double la = luminance(a), lb = luminance(b);
    // Lighter over darker, so the order of the arguments does not matter: white against black
    // gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Rgb over(Rgb color, double alpha, Rgb ground) {
    const double a = std::clamp(alpha, 0.0, 1.0);
    return {color.r * a + ground.r * (1 - a), color.g * a + ground.g * (1 - a), color.b * a + ground.b * (1 - a)};
}

Rgb readableOn(Rgb text, Rgb ground, Rgb toward, double minimum) {
    if (ratio(text, ground) >= minimum) return text;
    // The smallest step towards `toward` that reads, in hundredths: the hue stays recognisable.
    for (int step = 1; step < 100; ++step) {
        const Rgb candidate = mix(text, toward, step / 100.0);
        if (ratio(candidate, ground) >= minimum) return candidate;
    }
    return toward;
}

} // namespace brimwell::Contrast
