#include "RavenmoorApp/Logic/DashText.hpp"

#include <cmath>
#include <cstdio>

namespace brimwell::DashText {

std::optional<std::int64_t> wholePercent(double fraction) {
    const double scaled = std::round(fraction * 100.0); // std::round rounds halves away from zero
    // 2^63 is exactly representable; anything at or past it does not fit.
    if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(scaled);
}

std::string percentText(double fraction) {
    const auto p = wholePercent(fraction);
    return p ? std::to_string(*p) + "%" : std::string("\u2014");
}

std::string percentDigits(double fraction) {
    const auto p = wholePercent(fraction);
    return p ? std::to_string(*p) : std::string("\u2014");
}

std::string fixed(double value, int decimals) {
    if (!std::isfinite(value)) return "\u2014";
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text(buffer);
    for (char& c : text)
        if (c == ',') c = '.';
    return text;
}

std::optional<std::int64_t> unspentPercent(double landing, double limit) {
    return wholePercent(limit - landing);
}

} // namespace brimwell::DashText
