/*
 * Turns a usage snapshot into the plain-value picture of the menu-bar and tray meter. liveMeter
 * picks the window, reading reduces it to two shares and an anchored flag, and look lays out the
 * text, bar and fills from that reading. The tray path lays out the bar from shares rounded by
 * trayReading but keeps the text and colour from the exact shares, and trayFit letterboxes the
 * picture into a square icon. The tool tips come from the same reading, and the wording for an
 * unanchored meter depends on the helper's install state.
 */
#include "RavenmoorApp/Logic/MeterLayout.hpp"

#include <algorithm>
#include <cmath>

#include "RavenmoorApp/Logic/NumberText.hpp"
#include "RavenmoorApp/Logic/Pace.hpp"
#include "RavenmoorApp/Logic/PaceRailsModel.hpp"

namespace brimwell::MeterLayout {
namespace {

// Infinity clamps to 1 and minus infinity to 0; a NaN elapsed share fills the whole bar and gets
// no notch, since 1 is not below 0.98.
double clampedShare(double share) { return std::isnan(share) ? 1.0 : std::clamp(share, 0.0, 1.0); }

// A window whose reset is not known has no share of its time elapsed, so no pace is read
// from it: it takes the look of an unanchored meter.
Reading readingOf(const WindowState& m) {
    return {m.used, m.elapsedFraction, m.confidence.anchored && m.resetsAt.has_value()};
}

} // namespace

// A 5-hour window wins even when another window is the binding one; the first such window in
// `meters` is taken.
std::optional<WindowState> liveMeter(const UsageSnapshot& snapshot) {
    for (const WindowState& m : snapshot.meters)
        if (m.kind == WindowKind::session5h) return m;
    return snapshot.bindingMeter();
}

// An absent meter gives the default reading (0, 0, not anchored), which draws the idle look.
Reading reading(const std::optional<WindowState>& meter) { return meter ? readingOf(*meter) : Reading{}; }

Look look(const Reading& r, double height) {
    Look out;
    out.anchored = r.anchored;
    if (r.anchored) {
        // The pace rule runs only for an anchored reading; otherwise the severity keeps its
        // default green and is not meant to be read.
        const Pace::Status status = Pace::status(r.tokensUsed, r.timeUsed);
        out.severity = status.severity;
        out.text = NumberText::burnRate(status.ratio);
    } else {
        out.text = "\u2013";
    }
    // The bar sits at round(height - 9) / 2 from the bottom, halves rounded away from zero,
    // so odd heights put the spare half point above the bar.
    const double fromBottom = std::round(height - barHeight) * 0.5;
    out.bar = {0.5, height - fromBottom - barHeight, barWidth, barHeight};
    if (!r.anchored) return out;

    const double t = clampedShare(r.timeUsed);
    const double u = clampedShare(r.tokensUsed);
    const Box& bar = out.bar;
    // Both fills start at the bar's left edge, and a zero share gets no box. The token fill is
    // never under 2.5 points, so a share of 0.04 (1 point) still shows 2.5.
    if (t > 0) out.elapsedFill = Box{bar.x, bar.y, t * barWidth, barHeight};
    if (u > 0) out.tokenFill = Box{bar.x, bar.y, std::max(u * barWidth, minimumTokenFill), barHeight};
    // The notch is 2 points wide, centred on the elapsed edge, and reaches 1 point past the bar
    // above and below. Example: t = 0.5 puts it at x = 0.5 + 12.5 - 1 = 12.
    if (t > 0.02 && t < 0.98) out.notch = Box{bar.x + t * barWidth - 1, bar.y - 1, 2, barHeight + 2};
    return out;
}

// Example: a text 40.2 points wide gives ceil(40.2 + 31 + 2) = 74.
double imageWidth(double textWidth) { return std::ceil(textWidth + textX + 2); }

const std::array<StripCase, 7> menuBarStripCases{{
    {"idle", {0, 0, false}},
    {"early", {0.04, 0.1, true}},
    {"under", {0.22, 0.45, true}},
    {"on pace", {0.5, 0.5, true}},
    {"over", {0.62, 0.5, true}},
    {"way over", {0.86, 0.45, true}},
    {"late/full", {0.97, 0.88, true}},
}};

const std::array<SampleRow, 3> sampleStripRows{{
    {0.34, 0.5, Severity::green},
    {0.58, 0.5, Severity::amber},
    {0.74, 0.5, Severity::red},
}};

std::optional<std::array<int, 2>> pixelSize(double width, double height, double scale) {
    // Written as !(scale > 0) so that a NaN scale is refused too.
    if (!std::isfinite(scale) || !(scale > 0)) return std::nullopt;
    const double w = std::trunc(width * scale);
    const double h = std::trunc(height * scale);
    // A NaN side fails these comparisons and is refused. Example: 74 × 18 points at scale 4 gives
    // 296 × 72 pixels.
    if (!(w >= 1 && h >= 1 && w <= maximumImageSide && h <= maximumImageSide)) return std::nullopt;
    return std::array<int, 2>{static_cast<int>(w), static_cast<int>(h)};
}

Reading trayReading(const Reading& r) {
    // Example: 0.6234 becomes 0.623; NaN and infinities pass through unchanged.
    const auto rounded = [](double share) { return std::isfinite(share) ? std::round(share * 1000) / 1000 : share; };
    return {rounded(r.tokensUsed), rounded(r.timeUsed), r.anchored};
}

Look trayLook(const Reading& exact, double height) {
    // Look is called twice: once on the rounded reading for the geometry and once on the exact
    // reading for the words and colour.
    Look out = look(trayReading(exact), height);
    const Look words = look(exact, height);
    out.severity = words.severity;
    out.text = words.text;
    return out;
}

TrayToolTip trayToolTip(const Reading& r) {
    TrayToolTip out{"Brimwell", "No usage reading yet"};
    if (!r.anchored) return out;
    const PaceRailsModel::Ratio rate = PaceRailsModel::ratio(r.tokensUsed, r.timeUsed);
    out.description = rate.accessibilityLabel + "\n" + PaceRailsModel::accessibilityLabel(r.tokensUsed, r.timeUsed);
    return out;
}

// A meter that is anchored but has no reset reads as not anchored, so the call above gives "No
// usage reading yet" and the branch below replaces it.
TrayToolTip trayToolTip(const std::optional<WindowState>& meter, StatusLineInstaller::State install) {
    TrayToolTip out = trayToolTip(reading(meter));
    if (!meter || (meter->confidence.anchored && meter->resetsAt)) return out;
    if (meter->confidence.anchored) {
        out.description = "No reset time from Claude Code's status line yet\nThe burn rate shows once it reports one";
        return out;
    }
    out.description = "No limit reading from Claude Code's status line yet\n";
    switch (install) {
    case StatusLineInstaller::State::installed: out.description += "Run a Claude Code session to get one"; break;
    case StatusLineInstaller::State::conflict: out.description += "Reinstall its helper in Settings"; break;
    case StatusLineInstaller::State::notInstalled: out.description += "Install its helper in Settings"; break;
    }
    return out;
}

TrayFit trayFit(double width, double textWidth, double height, int side) {
    // A side below 1 counts as 1. The minimum scale is 9 / 12 = 0.75 pixels per point.
    const double s = std::max(side, 1);
    const double minimumScale = minimumTextPixels / fontPoints;
    TrayFit fit;
    fit.scale = std::min({s / width, s / height, 2.0});
    // Example: a 74 × 18 image in a 24-pixel icon gives min(0.324, 1.33, 2) = 0.324, below 0.75,
    // so only the text is kept. With a 40-point text the scale is 0.6, and the text lands 24 ×
    // 10.8 at (0, 6.6).
    if (!(fit.scale >= minimumScale)) {
        fit.textOnly = true;
        width = textWidth;
        // Even when the text alone cannot keep a legible size it is shrunk to fit whole:
        // a rate cut at the icon's edge (".2×") would read as another number.
        fit.scale = std::min({s / width, s / height, 2.0});
    }
    const double w = width * fit.scale;
    const double h = height * fit.scale;
    fit.target = {(s - w) / 2, (s - h) / 2, w, h};
    return fit;
}

} // namespace brimwell::MeterLayout
