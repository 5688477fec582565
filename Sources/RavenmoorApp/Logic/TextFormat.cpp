/*
 * Formats instants as locale-styled date and time text through ICU. Both public functions reject
 * non-finite instants and build a formatter. formatWallTime then shifts the instant by the zone's
 * offset and formats it in UTC, so ICU's own zone rules never apply. shortTime also replaces
 * narrow spaces with plain ones.
 */
#include "RavenmoorApp/Logic/TextFormat.hpp"

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace brimwell::TextFormat {

namespace {

// ICU's zone data is never asked: the wall time is shifted by date/tz's offset and
// formatted in UTC, as the engine's clock texts are.
std::string formatWallTime(icu::DateFormat& format, Date instant, const platform::TimeZone& zone) {
    // Formatting in UTC prints the shifted seconds unchanged: 12:00 UTC with an offset of +3600
    // prints 13:00.
    format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"Etc/UTC")));
    const double wall = instant.secondsSince1970() + zone.offsetSeconds(instant);
    icu::UnicodeString text;
    // UDate counts milliseconds, hence the factor of 1000.
    format.format(static_cast<UDate>(wall * 1000.0), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace

std::string date(Date instant, std::u16string_view pattern, const platform::TimeZone& zone) {
    // NaN or infinite instants return "" before ICU is reached.
    if (!std::isfinite(instant.secondsSince1970())) return "";
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString(pattern.data(), static_cast<int32_t>(pattern.size())), status);
    if (U_FAILURE(status)) return "";
    return formatWallTime(format, instant, zone);
}

std::string shortTime(Date instant, const platform::TimeZone& zone) {
    if (!std::isfinite(instant.secondsSince1970())) return "";
    const std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort));
    if (!format) return "";
    const std::string text = formatWallTime(*format, instant, zone);
    const std::string_view narrowSpace = "\u202F";
    std::string out;
    // The narrow space is a multi-byte UTF-8 sequence, so it is matched at each byte position and
    // skipped whole.
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, narrowSpace.size(), narrowSpace) == 0) {
            out += ' ';
            at += narrowSpace.size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

} // namespace brimwell::TextFormat
