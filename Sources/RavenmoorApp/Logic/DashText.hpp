#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace brimwell::DashText {

// The dashboard's number texts, on the kit's NumberText. Every whole percent is the fraction x 100 rounded half away
// from zero; a value that is not finite or leaves the int64 range has no whole percent and
// reads as an em dash, so a bad value never turns into a wrong figure. Formatting never
// follows the process locale: the decimal separator is always a full stop.

// x x 100 rounded half away from zero; absent when not finite or outside int64. Never throws.
std::optional<std::int64_t> wholePercent(double fraction);

// wholePercent as plain digits followed by "%" ("13%", "-2%"), or "—" when it has none.
std::string percentText(double fraction);

// wholePercent as plain digits (a minus sign when negative) without "%", or "—" when it has none.
std::string percentDigits(double fraction);

// The value with `decimals` decimals (0 ... 9) in the C locale; "—" when not finite. Never throws.
std::string fixed(double value, int decimals);

// The share of the limit left unspent at a landing, in whole percent: one rounding of
// (limit - landing), so the week's headline and the chart's "% unspent" label agree at halves.
std::optional<std::int64_t> unspentPercent(double landing, double limit);

} // namespace brimwell::DashText
