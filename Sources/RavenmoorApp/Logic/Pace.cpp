#include "RavenmoorApp/Logic/Pace.hpp"

#include "Platform/Numeric.hpp"

#include <cmath>
#include <charconv>

namespace brimwell::Pace {
namespace {

constexpr double warmUpTime = 0.06;

// A time share that is not a number is no warm-up: its rate is not a number either, which
// the rule reads as "Under pace" rather than as a calm 1.0.
bool inWarmUp(double timeUsed) { return timeUsed < warmUpTime; }

// "%.1f" without the C library's locale: the decimal point is a full stop whatever
// locale the process runs in (the GUI application adopts the desktop's, whose point may be
// a comma or U+066B).
std::string oneDecimal(double value) {
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, written.ptr);
}

std::string percent(double share) { return oneDecimal(share * 100) + "%"; }

// The tokens spent are a share of the cap: short of it they never read "100.0%".
std::string tokensPercent(double share) { return oneDecimal(platform::sharePercent(share, 1)) + "%"; }

} // namespace

Status status(double tokensUsed, double timeUsed) {
    if (inWarmUp(timeUsed)) return {"On pace", 1.0, Severity::green};
    const double r = tokensUsed / timeUsed;
    if (r > 1.25) return {"Overusing", r, Severity::red};
    if (r > 1.05) return {"Over pace", r, Severity::amber};
    if (r >= 0.9) return {"On pace", r, Severity::green};
    return {"Under pace", r, Severity::green};
}

std::string explanation(double tokensUsed, double timeUsed) {
    if (inWarmUp(timeUsed)) {
        return "Only " + percent(timeUsed) + " into the session \u2014 too early to read a rate. "
               "One large turn in the first few minutes divides by almost nothing "
               "and would read as a runaway. This settles shortly.";
    }
    const double r = tokensUsed / timeUsed;
    const double shown = std::isnan(r) ? 0.0 : std::fmin(std::fmax(r, 0.0), 9.9);
    std::string text = "Burn rate = tokens spent \u00F7 session elapsed\n";
    text += tokensPercent(tokensUsed) + " \u00F7 " + percent(timeUsed) + " \u2248 " + oneDecimal(shown) + "\u00D7";
    text += "\n\n";
    if (r > 1.02) {
        text += "Above 1.0\u00D7, so tokens are running out faster than the session is.";
    } else if (r < 0.98) {
        text += "Below 1.0\u00D7, so tokens are running out slower than the session is.";
    } else {
        text += "At 1.0\u00D7, tokens and the session run out together.";
    }
    return text;
}

} // namespace brimwell::Pace
