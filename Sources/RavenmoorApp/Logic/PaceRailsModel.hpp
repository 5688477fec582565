#pragma once

#include <optional>
#include <string>

#include "UsageModel/Verdict.hpp"

namespace brimwell::PaceRailsModel {

// The numbers behind the pace rails, the burn-rate readout and the overspend note of one
// limit window, from the share of its cap spent and the share of its time elapsed. Pure;
// the paint functions turn them into pixels. A time share that is not a number is unknown
// (a window whose reset is not known): nothing is read from it and no now line is drawn.

// The level whose hot colours fill the tokens rail past the elapsed share: green in the
// warm-up (under 6 % elapsed) and when under or on pace, amber above 1.05x, red above 1.25x.
Severity level(double tokensUsed, double timeUsed);

// A share as a whole percent with its sign: "43%", "130%"; "—" when not finite.
std::string percent(double share);

// The tokens rail's value, a share of the window's cap: as percent, except that a share short
// of the cap never reads "100%" (0.995 reads "99%").
std::string tokensPercent(double tokensUsed);

// What a screen reader says for the rails: "43% of tokens spent against 50% of the window",
// the tokens as tokensPercent; a share that is infinite reads "—", one that is not a number
// (unknown) is named so: "Tokens spent unknown, 50% of the window".
std::string accessibilityLabel(double tokensUsed, double timeUsed);

// "7% overspent" when tokens run two or more whole points ahead of time, else "".
std::string overspendPhrase(double tokensUsed, double timeUsed);

// The burn-rate readout: the multiplier without its sign ("1.2"), whether it is drawn in
// ink, amber or red, its accessibility label and its help text (the pace explanation); "—"
// in ink, with no help, when either share is unknown (rateKnown).
struct Ratio {
    std::string text;
    Severity colour = Severity::green; // green draws in ink
    std::string accessibilityLabel;
    std::string help;

    bool operator==(const Ratio&) const = default;
};
Ratio ratio(double tokensUsed, double timeUsed);

// Where one rail's fills run, in pixels of a rail `width` wide: the plain fill from 0 to
// `plainEnd`, then (when hot) the hot fill from `plainEnd` to `hotEnd`. A width of 0 means
// no such fill. `gate` absent draws the plain fill only.
struct RailFill {
    double plainEnd = 0;
    double hotEnd = 0; // equals plainEnd when there is no hot part

    bool operator==(const RailFill&) const = default;
};
RailFill railFill(double fraction, std::optional<double> gate, double width);

// The labels of the time scale under the rails, `width` wide: whether the start and end
// texts show, and the centre x of "now", kept 14 from either edge. An unknown time share
// shows both ends (the paint draws no "now" then).
struct TimeScale {
    bool showStart = false;
    bool showEnd = false;
    double nowCentre = 0;

    bool operator==(const TimeScale&) const = default;
};
TimeScale timeScale(double timeUsed, double width);

// x of the now line's centre on a rail `width` wide: the elapsed share clamped to 0..1
// (NaN as 0) times the width.
double nowX(double timeUsed, double width);

// Whether a time share is known, so that a now line and its "now" label are drawn.
bool hasNow(double timeUsed);

// Whether a burn rate can be read: both shares known (a tokens share that is not a number is
// a window whose limit is not known).
bool rateKnown(double tokensUsed, double timeUsed);

// Length of the now line: both rails, the gap, and 10 below them with a time scale or 6 without.
double nowLineHeight(double railHeight, double railGap, bool withAxis);

} // namespace brimwell::PaceRailsModel
