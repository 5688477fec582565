#include "Platform/Numeric.hpp"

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

} // namespace brimwell::platform
