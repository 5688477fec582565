#pragma once

#include <array>
#include <optional>
#include <string>

#include "RavenmoorApp/Logic/Geometry.hpp"
#include "UsageGauge/StatusLineInstaller.hpp"
#include "UsageModel/UsageSnapshot.hpp"
#include "UsageModel/Verdict.hpp"

namespace brimwell::MeterLayout {

// What the menu-bar meter shows, worked out without Qt: which window it reads, the text and
// severity, and where the bar and its fills go. The painter (Paint/MeterArt) only draws it.

// The shares the meter reads from a snapshot: the 5-hour window, else the binding window,
// else nothing (0, 0, not anchored: the idle look). A window without a known reset reads as
// not anchored: it has no share of its time elapsed to pace against.
struct Reading {
    double tokensUsed = 0;
    double timeUsed = 0;
    bool anchored = false;

    bool operator==(const Reading&) const = default;
};

// The window the meter reads: the 5-hour one, else the binding one, else none.
std::optional<WindowState> liveMeter(const UsageSnapshot& snapshot);

// The reading of a window, or of a snapshot's live meter, as above. Never fails.
Reading reading(const std::optional<WindowState>& meter);
inline Reading reading(const UsageSnapshot& snapshot) { return reading(liveMeter(snapshot)); }

inline constexpr double barWidth = 25;
inline constexpr double barHeight = 9;
inline constexpr double textX = 31;            // the text starts this far from the left edge
inline constexpr double fontPoints = 12;       // bold, monospaced digits
inline constexpr double minimumTokenFill = 2.5;

// One status-item picture as plain values, in the image's coordinates (y downwards).
struct Look {
    bool anchored = false;
    Severity severity = Severity::green; // the pace rule's; meaningless when not anchored
    std::string text;                    // "1.2×", or "–" (U+2013) when not anchored
    Box bar;                             // the capsule, corner radius bar.height / 2
    std::optional<Box> elapsedFill;      // drawn at alpha 0.42
    std::optional<Box> tokenFill;        // drawn at full alpha
    std::optional<Box> notch;            // cut out (cleared) within the capsule

    bool operator==(const Look&) const = default;
};

// The look of the meter for the shares (as the pace rule takes them) at an image height in
// points. Shares are clamped to 0 … 1, a share that is not a number counting as 1.
Look look(const Reading& reading, double height);

// The width of the status-item image in points for a measured text width.
double imageWidth(double textWidth);

// One case of the developer menu-bar strip.
struct StripCase {
    const char* label;
    Reading reading;
};

// The seven cases of the menu-bar strip, top to bottom.
extern const std::array<StripCase, 7> menuBarStripCases;

// One bar of the developer sample strip.
struct SampleRow {
    double fill;
    double tick;
    Severity severity;
};

// The three bars of the sample strip, top to bottom.
extern const std::array<SampleRow, 3> sampleStripRows;

// The largest pixel side a dump may have; a larger image is refused rather than allocated.
inline constexpr double maximumImageSide = 16384;

// The pixel size of an image `width` × `height` points at `scale`, truncated toward zero;
// absent when the scale is not finite or not positive, or either side would be below 1 or
// above `maximumImageSide`.
std::optional<std::array<int, 2>> pixelSize(double width, double height, double scale);

// The tray item's tool tip: the product name as its title, and the meter's reading in the
// words the burn-rate readout and the pace rails say to a screen reader.
struct TrayToolTip {
    std::string title;       // "Brimwell"
    std::string description; // one line per reading, "\n" between them

    bool operator==(const TrayToolTip&) const = default;
};

// The tool tip of an anchored reading: "Burn rate 1.2 times, Over pace" over "62% of tokens
// spent against 50% of the window"; "No usage reading yet" when the reading is not anchored.
TrayToolTip trayToolTip(const Reading& reading);
// The tool tip of the live meter (see liveMeter). Without a measured reading the image shows
// the dash and an empty bar, and the words say what the picture lacks: no meter at all (the
// placeholder before the first pass) is "No usage reading yet"; a meter that Claude Code's
// status line has not calibrated says so and where its helper is, by `install`; a calibrated
// one without a reset time says that the reset is what is missing.
TrayToolTip trayToolTip(const std::optional<WindowState>& meter, StatusLineInstaller::State install);

// The reading the tray picture is drawn from: both shares rounded to a thousandth (values
// that are not finite kept). Passes read the clock a few milliseconds apart; unrounded, that
// jitter tips antialiased edge pixels back and forth and the panel would be sent a "new"
// picture nobody can see. A thousandth is a fifteenth of a pixel at 48 pixels high.
Reading trayReading(const Reading& reading);

// The look of the tray picture for an exact reading: the text and the colour are the pace
// rule's on the exact shares, as the tool tip and the popover read them; only the bar's
// geometry comes from the rounded `trayReading`. Two such looks are equal exactly when the
// picture would not change, so comparing them decides whether to draw again.
Look trayLook(const Reading& exact, double height);

// The pixel heights the tray item publishes its picture at: the image's own 18 points at
// one and two pixels per point, and the icon heights common panels ask for, so a host
// picks a picture drawn for its size rather than resampling the text.
inline constexpr double trayPointHeight = 18;
inline constexpr std::array<int, 7> trayPixelHeights{16, 18, 22, 24, 32, 36, 48};

// How the meter image goes into a square tray icon of `side` pixels.
struct TrayFit {
    bool textOnly = false; // the bar is dropped so the text keeps a legible size
    double scale = 1;      // points of the drawn image to icon pixels
    Box target;            // where the (scaled) image lands in the icon, centred
};

inline constexpr double minimumTextPixels = 9;

// Letterboxes an image of `width` × `height` points (the full meter) or `textWidth` ×
// `height` (the text alone) into the square: the full meter when its 12-point text stays at
// least `minimumTextPixels` tall, else the text alone as large as fits (only an icon too
// small even for that shrinks it further, whole, never cut). Never scales up past 2.
TrayFit trayFit(double width, double textWidth, double height, int side);

} // namespace brimwell::MeterLayout
