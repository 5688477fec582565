// The limit notice Claude Code writes as a "<synthetic>" assistant message, for example
// "Session limit reached · resets 5pm (America/New_York)", read as a ceiling anchor.
#include "UsageIngest/LogLineParser.hpp"

#include "Platform/TimeZone.hpp"
#include "UsageIngest/TimeParsing.hpp"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace brimwell {

namespace {

// Groups: 1 window word, 2 hour, 3 minutes, 4 am/pm, 5 time-zone identifier. The dots are
// U+00B7 MIDDLE DOT, as Claude Code writes them.
constexpr char kNoticePattern[] =
    "(session|weekly|opus)[^\u00B7]*limit[^\u00B7]*\u00B7[^0-9]*resets\\s+(\\d{1,2}):?(\\d{2})?\\s*([ap]m)?\\s*"
    "\\(([^)]+)\\)";

// A notice is one short sentence. The pattern's nested unbounded runs make a failing search
// cost the cube of the text's length (minutes for 28 KB of "session limit "), so only the
// start of the text is searched: a text of this many UTF-16 units costs a fraction of a
// millisecond at worst.
constexpr int32_t kNoticeSearchLength = 256;

const icu::RegexPattern& noticePattern() {
    static const std::unique_ptr<icu::RegexPattern> pattern = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(
            icu::UnicodeString::fromUTF8(kNoticePattern), UREGEX_CASE_INSENSITIVE, status));
        if (U_FAILURE(status) || !compiled) std::abort(); // a fixed pattern: a programming error
        return compiled;
    }();
    return *pattern;
}

// A group's text, or absent when it took no part in the match.
std::optional<std::string> group(icu::RegexMatcher& matcher, int index) {
    UErrorCode status = U_ZERO_ERROR;
    if (matcher.start(index, status) < 0 || U_FAILURE(status)) return std::nullopt;
    icu::UnicodeString text = matcher.group(index, status);
    if (U_FAILURE(status)) return std::nullopt;
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

std::string lowered(const std::string& text) {
    std::string utf8;
    icu::UnicodeString::fromUTF8(text).toLower().toUTF8String(utf8);
    return utf8;
}

// ASCII decimal digits only; \d also admits other scripts' digits, which read as nothing.
std::optional<int> decimal(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    int value = 0;
    for (char c : *text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string trimmedSpacesAndTabs(std::string text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The first moment after the line's time at which the zone's clock shows hour:minute on the
// line's local day or the next; absent for an unknown zone or an hour the clock never shows.
std::optional<Date> resetTime(icu::RegexMatcher& matcher, Date lineTime) {
    // Outside its calendar range the zone layer answers for the range's edge, which would put
    // the reset centuries away from the line.
    if (!platform::TimeZone::covers(lineTime)) return std::nullopt;
    std::optional<int> hour = decimal(group(matcher, 2));
    if (!hour) return std::nullopt;
    const int minute = decimal(group(matcher, 3)).value_or(0);
    if (auto meridiem = group(matcher, 4)) {
        const std::string m = lowered(*meridiem);
        if (m == "pm" && *hour <= 11) *hour += 12;
        else if (m == "am" && *hour == 12) *hour = 0;
    }
    auto zoneName = group(matcher, 5);
    if (!zoneName) return std::nullopt;
    auto zone = platform::TimeZone::named(trimmedSpacesAndTabs(*zoneName));
    if (!zone) return std::nullopt;

    const platform::LocalFields day = zone->fields(lineTime);
    std::optional<Date> candidate = zone->date(day.year, day.month, day.day, *hour, minute, 0);
    if (!candidate) return std::nullopt;
    if (*candidate > lineTime) return candidate;
    return zone->addingDays(*candidate, 1);
}

} // namespace

std::optional<Anchor> LogLineParser::anchor(const std::optional<std::string>& noticeText,
                                            const std::optional<std::string>& timestamp) {
    if (!noticeText || !timestamp) return std::nullopt;
    std::optional<Date> lineTime = TimeParsing::iso8601UTC(*timestamp);
    if (!lineTime) return std::nullopt;

    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(*noticeText);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(noticePattern().matcher(text, status));
    if (U_FAILURE(status) || !matcher) return std::nullopt;
    matcher->region(0, std::min(text.length(), kNoticeSearchLength), status);
    if (U_FAILURE(status)) return std::nullopt;
    if (!matcher->find(status) || U_FAILURE(status)) return std::nullopt;

    const std::string word = lowered(group(*matcher, 1).value_or(""));
    WindowKind window = WindowKind::session5h;
    if (word.find("opus") != std::string::npos) window = WindowKind::weeklyOpus;
    else if (word.find("weekly") != std::string::npos) window = WindowKind::weeklyAll;

    Anchor result;
    result.ts = *lineTime;
    result.source = AnchorSource::syntheticLog;
    result.window = window;
    result.kind = AnchorKind::ceiling;
    result.usedFraction = 1.0;
    result.resetsAt = resetTime(*matcher, *lineTime);
    return result;
}

} // namespace brimwell
