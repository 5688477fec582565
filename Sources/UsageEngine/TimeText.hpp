#pragma once

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"

#include <optional>
#include <string>

namespace brimwell::TimeText {

// A span of seconds as a short text: "1m" under two minutes, "59m", "2h 5m" (minutes only
// under 6 hours), "6h", "1d", "2d 7h". Negative spans read as 0 ("1m"); NaN, +infinity and
// spans whose rounding leaves the int64 range read "—". Pure; any thread.
std::string duration(double seconds);

// duration(to - from), or "—" (U+2014) when `to` is absent. Pure; any thread.
std::string until(Date from, std::optional<Date> to);

// The instant as "h:mm a" ("2:05 PM"), "EEE h:mm a" ("Tue 2:05 PM") and "EEEE 'at' h:mm a"
// ("Tuesday at 2:05 PM") in the user's locale, on the wall clock of `timeZone`. Never throws;
// an instant the formatter cannot take gives "".
std::string clock(Date instant, const platform::TimeZone& timeZone);
std::string shortStamp(Date instant, const platform::TimeZone& timeZone);
std::string dayAndTime(Date instant, const platform::TimeZone& timeZone);

} // namespace brimwell::TimeText
