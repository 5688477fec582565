/*
 * Turns one window's tokens share and time share into the texts, colours and pixel positions of
 * the pace rails and the burn-rate readout, leaving pace words to Pace and number text to
 * NumberText. A time share that is NaN means unknown: hasNow and rateKnown decide whether the now
 * line and the readout appear, and clamp01 maps NaN to 0 for the geometry. Every function reads
 * only its arguments and keeps no state.
 */
#include "RavenmoorApp/Logic/PaceRailsModel.hpp"

#include "Platform/Numeric.hpp"
#include "RavenmoorApp/Logic/Pace.hpp"
#include "RavenmoorApp/Logic/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell::PaceRailsModel {
namespace {

// std::clamp hands a NaN straight back, so without the isnan test an unknown share would put NaN
// into every pixel position built from it.
double clamp01(double x) { return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0); }

} // namespace

Severity level(double tokensUsed, double timeUsed) { return Pace::status(tokensUsed, timeUsed).severity; }

std::string percent(double share) { return NumberText::wholePercent(share); }

std::string tokensPercent(double tokensUsed) { return NumberText::sharePercent(tokensUsed); }

std::string accessibilityLabel(double tokensUsed, double timeUsed) {
    // A dash read aloud says nothing: an unknown share is named as unknown.
    if (std::isnan(tokensUsed) || std::isnan(timeUsed)) {
        // Only one share may be unknown here; the other still reads its digits, and an infinite
        // one reads the dash through shareDigits or percentDigits.
        const std::string tokens =
            std::isnan(tokensUsed) ? "Tokens spent unknown" : NumberText::shareDigits(tokensUsed) + "% of tokens spent";
        const std::string time =
            std::isnan(timeUsed) ? "time of the window unknown" : NumberText::percentDigits(timeUsed) + "% of the window";
        return tokens + ", " + time;
    }
    return NumberText::shareDigits(tokensUsed) + "% of tokens spent against " + NumberText::percentDigits(timeUsed) +
           "% of the window";
}

std::string overspendPhrase(double tokensUsed, double timeUsed) {
    // Points ahead in whole percent: 0.57 spent against 0.50 elapsed is 7 points, giving "7%
    // overspent"; 0.51 against 0.50 is 1 point and gives "".
    const double points = (tokensUsed - timeUsed) * 100;
    // NaN or infinite points give no phrase before any rounding to a 64-bit integer is attempted.
    if (!std::isfinite(points)) return "";
    const auto n = platform::roundedInt64(points);
    return n >= 2 ? std::to_string(n) + "% overspent" : "";
}

Ratio ratio(double tokensUsed, double timeUsed) {
    if (!rateKnown(tokensUsed, timeUsed)) return {"\u2014", Severity::green, "Burn rate unknown", ""};
    const auto status = Pace::status(tokensUsed, timeUsed);
    // Same 0.06 threshold as Pace's warm-up, so the digits agree with status: 0.03 spent at 0.02
    // elapsed reads "1.0" and green. NaN cannot reach here because rateKnown has already passed.
    const bool warmUp = !(timeUsed >= 0.06);
    const double r = warmUp ? 1.0 : tokensUsed / timeUsed;
    Ratio out;
    out.colour = status.severity;
    // The readout is held to 0.0 … 9.9: 0.9 spent at 0.08 elapsed gives 11.25, shown as "9.9".
    out.text = NumberText::fixed(std::isnan(r) ? 0.0 : std::clamp(r, 0.0, 9.9), 1);
    out.accessibilityLabel = "Burn rate " + out.text + " times, " + status.label;
    out.help = Pace::explanation(tokensUsed, timeUsed);
    return out;
}

RailFill railFill(double fraction, std::optional<double> gate, double width) {
    const double f = clamp01(fraction);
    const double end = width * f;
    // The hot part starts only once the fill has passed the gate (compared unclamped).
    if (!gate || !(fraction > *gate)) return {std::max(end, 0.0), std::max(end, 0.0)};
    const double g = width * clamp01(*gate);
    // Width 200, fraction 0.7, gate 0.5: the plain fill ends at 100 and the hot fill at 140.
    return {std::max(g, 0.0), std::max(end, g)};
}

TimeScale timeScale(double timeUsed, double width) {
    // With no known time both end labels show and the centre sits mid-width; the paint then draws
    // no now label.
    if (!hasNow(timeUsed)) return {true, true, width / 2};
    const double x = width * clamp01(timeUsed);
    // An end label hides once "now" comes within 62 of that edge. Width 300 at 0.1 elapsed: x is
    // 30, so the start hides, the end shows, and the centre is 30; at 0.02, x is 6 and the centre
    // is pushed to 14.
    return {x >= 62, x <= width - 62, std::min(std::max(x, 14.0), width - 14)};
}

double nowX(double timeUsed, double width) { return clamp01(timeUsed) * width; }

bool hasNow(double timeUsed) { return !std::isnan(timeUsed); }

bool rateKnown(double tokensUsed, double timeUsed) { return hasNow(timeUsed) && !std::isnan(tokensUsed); }

double nowLineHeight(double railHeight, double railGap, bool withAxis) {
    // Rail height 8, gap 4, with an axis: 2·8 + 4 + 10 = 30.
    return 2 * railHeight + railGap + (withAxis ? 10 : 6);
}

} // namespace brimwell::PaceRailsModel
