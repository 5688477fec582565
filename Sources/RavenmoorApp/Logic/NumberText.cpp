#include "RavenmoorApp/Logic/NumberText.hpp"

#include <algorithm>
#include <cmath>
#include <charconv>

#include "Platform/Numeric.hpp"

namespace brimwell::NumberText {
namespace {

const std::string dash = "\u2014";

// 2^63 / 100: a fraction beyond this has no whole percent in a signed 64-bit number.
constexpr double percentLimit = 9'223'372'036'854'775'808.0 / 100.0;

bool hasPercent(double fraction) { return std::isfinite(fraction) && std::fabs(fraction) < percentLimit; }

// The digits `whole` gives a fraction, or the dash where it has no whole percent.
std::string digits(double fraction, std::int64_t (*whole)(double)) {
    if (!hasPercent(fraction)) return dash;
    return std::to_string(whole(fraction));
}

std::string withSign(std::string text) {
    if (text != dash) text += '%';
    return text;
}

} // namespace

std::string percentDigits(double fraction) { return digits(fraction, platform::wholePercent); }

std::string wholePercent(double fraction) { return withSign(percentDigits(fraction)); }

std::string shareDigits(double fraction) { return digits(fraction, platform::wholeSharePercent); }

std::string sharePercent(double fraction) { return withSign(shareDigits(fraction)); }

std::string sharePercent(double fraction, int decimals) {
    if (!hasPercent(fraction)) return dash;
    decimals = std::clamp(decimals, 0, 9);
    return withSign(fixed(platform::sharePercent(fraction, decimals), decimals));
}

std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) return dash;
    decimals = std::clamp(decimals, 0, 9);
    // to_chars, unlike printf, never looks at LC_NUMERIC, which the GUI application sets to
    // the desktop's locale.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, written.ptr);
    // A small negative value that rounds to nothing reads "0.0", not "-0.0".
    if (text.front() == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
    return text;
}

std::string burnRate(double ratio) {
    const double shown = std::isnan(ratio) ? 0.0 : std::clamp(ratio, 0.0, 9.9);
    return fixed(shown, 1) + "\u00D7";
}

} // namespace brimwell::NumberText
