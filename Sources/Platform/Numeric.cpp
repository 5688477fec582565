#include "Platform/Numeric.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace brimwell::platform {

namespace {
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
// 2^63 is exactly representable; every double below it converts without overflow.
constexpr double kTwo63 = 9'223'372'036'854'775'808.0;
} // namespace

std::int64_t saturatingInt64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= kTwo63) return kMax;
    if (value < -kTwo63) return kMin;
    return static_cast<std::int64_t>(value);
}

std::int64_t roundedInt64(double value) {
    return saturatingInt64(std::round(value));
}

std::int64_t wholePercent(double fraction) {
    return roundedInt64(fraction * 100.0);
}

double sharePercent(double fraction, int decimals) {
    const double percent = fraction * 100.0;
    if (!(fraction < 1.0)) return percent;
    // 100 beside a limit says it is reached; a share short of it keeps a figure short of it.
    const double step = std::pow(10.0, -std::clamp(decimals, 0, 9));
    return percent >= 100.0 - step / 2 ? 100.0 - step : percent;
}

std::int64_t wholeSharePercent(double fraction) {
    return roundedInt64(sharePercent(fraction, 0));
}

} // namespace brimwell::platform
