#pragma once

#include <cstdint>

namespace brimwell::platform {

// Conversions from double that are defined for every input: NaN gives 0, +inf and values
// above the range give INT64_MAX, -inf and values below it give INT64_MIN.

// Truncates toward zero.
std::int64_t saturatingInt64(double value);

// Rounds half away from zero.
std::int64_t roundedInt64(double value);

// The whole percent of a fraction: fraction x 100 rounded half away from zero.
std::int64_t wholePercent(double fraction);

} // namespace brimwell::platform
