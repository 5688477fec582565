#include "UsageEngine/TimeText.hpp"

#include "Platform/Numeric.hpp"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

namespace brimwell::TimeText {

namespace {

const std::string kDash = "\u2014";

// One shared formatter per pattern, made on first use in the default (user's) locale.
// Its zone is pinned to UTC and the wall time is shifted by date/tz's offset before
// formatting, so ICU's own zone data never decides a local time. The lock makes the
// formatters safe to share even though the app only calls them from the main thread.
class ClockFormatter {
public:
    explicit ClockFormatter(const char16_t* pattern) {
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(pattern), status);
        if (U_FAILURE(status)) return;
        format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"Etc/UTC")));
        format_ = std::move(format);
    }

    std::string format(Date instant, const platform::TimeZone& zone) {
        double seconds = instant.secondsSince1970();
        if (!std::isfinite(seconds) || !format_) return "";
        double wall = seconds + zone.offsetSeconds(instant);
        icu::UnicodeString text;
        {
            std::lock_guard lock(mutex_);
            format_->format(static_cast<UDate>(wall * 1000.0), text);
        }
        std::string out;
        text.toUTF8String(out);
        return out;
    }

private:
    std::mutex mutex_;
    std::unique_ptr<icu::SimpleDateFormat> format_;
};

ClockFormatter& clockFormatter() {
    static ClockFormatter formatter(u"h:mm a");
    return formatter;
}

ClockFormatter& shortFormatter() {
    static ClockFormatter formatter(u"EEE h:mm a");
    return formatter;
}

ClockFormatter& longFormatter() {
    static ClockFormatter formatter(u"EEEE 'at' h:mm a");
    return formatter;
}

} // namespace

std::string duration(double seconds) {
    if (std::isnan(seconds)) return kDash;
    double rounded = std::round(seconds);
    // A negative span counts as none; 2^63 and beyond have no whole-second reading.
    if (rounded >= 9'223'372'036'854'775'808.0) return kDash;
    std::int64_t t = std::max<std::int64_t>(platform::roundedInt64(seconds), 0);
    if (t < 3600) return std::to_string(std::max<std::int64_t>(t / 60, 1)) + "m";
    if (t < 86400) {
        std::int64_t h = t / 3600;
        std::int64_t m = (t % 3600) / 60;
        if (m == 0 || t >= 21600) return std::to_string(h) + "h";
        return std::to_string(h) + "h " + std::to_string(m) + "m";
    }
    std::int64_t d = t / 86400;
    std::int64_t h = (t % 86400) / 3600;
    if (h == 0) return std::to_string(d) + "d";
    return std::to_string(d) + "d " + std::to_string(h) + "h";
}

std::string until(Date from, std::optional<Date> to) {
    if (!to) return kDash;
    return duration(*to - from);
}

std::string clock(Date instant, const platform::TimeZone& timeZone) {
    return clockFormatter().format(instant, timeZone);
}

std::string shortStamp(Date instant, const platform::TimeZone& timeZone) {
    return shortFormatter().format(instant, timeZone);
}

std::string dayAndTime(Date instant, const platform::TimeZone& timeZone) {
    return longFormatter().format(instant, timeZone);
}

} // namespace brimwell::TimeText
