#pragma once

#include <string>
#include <string_view>

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"

namespace brimwell::TextFormat {

// The instant in an ICU date pattern ("EEE h a", "h:mm a") in the user's locale, on the
// wall clock of `zone`. A formatter is made per call; an instant or pattern ICU cannot take
// gives "". Never throws.
std::string date(Date instant, std::u16string_view pattern, const platform::TimeZone& zone);

// The time of day of `instant` in the user's locale's short time style ("2:35 PM", "14:35"),
// on the wall clock of `zone`. The narrow space some locales put before the AM/PM marker
// is a plain one, as in the card clocks beside it. "" when ICU cannot format it; never throws.
std::string shortTime(Date instant, const platform::TimeZone& zone);

} // namespace brimwell::TextFormat
