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

// A share of a limit in percent, as read by someone asking whether the limit is spent:
// fraction x 100, except that a share short of the limit (below 1) which would show as 100
// at `decimals` decimals (0 ... 9) shows the largest figure under 100 instead: 0.995 gives 99,
// 0.9996 at one decimal 99.9. Only a reached limit reads 100. NaN stays NaN.
double sharePercent(double fraction, int decimals);

// sharePercent at no decimals, rounded half away from zero (0.995 gives 99, 1.0 gives 100),
// saturating like roundedInt64.
std::int64_t wholeSharePercent(double fraction);

} // namespace brimwell::platform
