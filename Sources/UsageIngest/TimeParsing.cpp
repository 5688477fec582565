/*
 * Parses a fixed-layout timestamp by checking separator bytes at fixed offsets and reading each
 * field with digits(). Up to three fraction digits become milliseconds, and the date becomes epoch
 * days through civilToEpochDays before the total seconds go to Date::since1970.
 */
#include "UsageIngest/TimeParsing.hpp"

namespace brimwell::TimeParsing {

namespace {

constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Two or four ASCII digits at a fixed position; -1 when one of them is no digit.
int digits(std::string_view s, std::size_t at, std::size_t count) {
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (!isDigit(s[i])) return -1;
        value = value * 10 + (s[i] - '0');
    }
    return value;
}

} // namespace

std::optional<Date> iso8601UTC(std::string_view s) {
    // A length of 19 covers offsets 0 to 18, so every fixed index and digits() read below stays in
    // bounds.
    if (s.size() < 19) return std::nullopt;
    if (s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != ' ') || s[13] != ':' || s[16] != ':') {
        return std::nullopt;
    }
    const int year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
    const int hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;

    int millis = 0;
    if (s.size() > 19 && s[19] == '.') {
        static constexpr int scale[] = {100, 10, 1};
        // Fraction digits stop at the first non-digit or after three: ".5" gives 500, ".05" gives
        // 50, ".1234" gives 123.
        for (std::size_t i = 0; i < 3 && 20 + i < s.size() && isDigit(s[20 + i]); ++i) {
            millis += (s[20 + i] - '0') * scale[i];
        }
    }
    const std::int64_t days = civilToEpochDays(year, month, day);
    // Example: 1970-01-02T00:00:01 gives days 1 and whole 86,401.
    const std::int64_t whole = days * 86'400 + hour * 3'600 + minute * 60 + second;
    return Date::since1970(static_cast<double>(whole) + millis / 1000.0);
}

} // namespace brimwell::TimeParsing
