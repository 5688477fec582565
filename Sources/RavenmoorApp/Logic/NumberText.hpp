#pragma once

#include <string>

namespace brimwell::NumberText {

// Number texts the views show. All are written in the C locale whatever locale the process
// runs in (a German desktop must not turn "1.2×" into "1,2×"), and none ever throws.

// The whole percent of a fraction: fraction × 100 rounded half away from zero, then "%"
// ("37%", "-4%"). A value that is not finite, or whose percent lies outside the signed
// 64-bit range, reads "—" (U+2014) instead of a saturated figure.
std::string wholePercent(double fraction);

// wholePercent without the "%": the digits alone ("37", "-4"), or "—" when it has none.
std::string percentDigits(double fraction);

// A share of a limit (the cap used, a landing against it) as a whole percent: wholePercent,
// except that a share short of the limit never reads "100%" (0.995 reads "99%"). Wherever a
// figure says whether the limit is spent, 100 % means it is reached.
std::string sharePercent(double fraction);

// sharePercent without the "%": "99", or "—" when it has none.
std::string shareDigits(double fraction);

// sharePercent with exactly `decimals` decimals (0 … 9): short of the limit it never reads
// "100.0%" (0.9996 at one decimal reads "99.9%"); "—" where sharePercent has no figure.
std::string sharePercent(double fraction, int decimals);

// `value` with exactly `decimals` decimals (0 … 9), a full stop as decimal point, no
// grouping; "—" when the value is not finite.
std::string fixed(double value, int decimals);

// A burn rate as the meter and the cards print it: the rate clamped to 0 … 9.9 (a rate
// that is not a number reads 0.0), one decimal, then "×" (U+00D7), e.g. "1.2×".
std::string burnRate(double ratio);

} // namespace brimwell::NumberText
