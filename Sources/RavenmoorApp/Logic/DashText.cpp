#include "RavenmoorApp/Logic/DashText.hpp"

#include "RavenmoorApp/Logic/NumberText.hpp"

#include <cmath>

namespace brimwell::DashText {

std::optional<std::int64_t> wholePercent(double fraction) {
    const double scaled = std::round(fraction * 100.0); // std::round rounds halves away from zero
    // 2^63 is exactly representable; anything at or past it does not fit.
    if (!std::isfinite(scaled) || scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(scaled);
}

std::string percentText(double fraction) { return NumberText::wholePercent(fraction); }

std::string percentDigits(double fraction) { return NumberText::percentDigits(fraction); }

std::string fixed(double value, int decimals) { return NumberText::fixed(value, decimals); }

std::optional<std::int64_t> unspentPercent(double landing, double limit) {
    return wholePercent(limit - landing);
}

} // namespace brimwell::DashText
