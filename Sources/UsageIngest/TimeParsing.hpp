#pragma once

#include "Platform/Date.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace brimwell::TimeParsing {

// Reads "YYYY-MM-DDThh:mm:ss" (or a space for the T) with an optional ".f", ".ff" or ".fff"
// fraction; anything after those fixed positions is ignored and the time is always taken as
// UTC (a written offset is not applied). Fields are not range-checked. Absent when a fixed
// position holds the wrong byte or the text is shorter than 19 bytes.
std::optional<Date> iso8601UTC(std::string_view text);

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar (negative before).
constexpr std::int64_t civilToEpochDays(std::int64_t year, std::int64_t month, std::int64_t day) {
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = month > 2 ? month - 3 : month + 9;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

} // namespace brimwell::TimeParsing
