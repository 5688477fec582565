#include "Platform/TimeZone.hpp"

#include <date/tz.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace brimwell::platform {

namespace {

using std::chrono::seconds;

// Instants outside years ~1000...5000 (and NaN) are pinned so that calendar arithmetic
// stays defined; no real reading or log line lies out there.
constexpr double kLowest = -30'000'000'000.0;
constexpr double kHighest = 95'000'000'000.0;

double pinned(double s) {
    if (std::isnan(s)) return 0;
    return std::clamp(s, kLowest, kHighest);
}

// Whole seconds (floor) and the fraction left over.
std::pair<date::sys_seconds, double> split(Date instant) {
    double s = pinned(instant.secondsSince1970());
    double whole = std::floor(s);
    return {date::sys_seconds{seconds{static_cast<long long>(whole)}}, s - whole};
}

Date toDate(date::sys_seconds t, double fraction = 0) {
    return Date::since1970(static_cast<double>(t.time_since_epoch().count()) + fraction);
}

} // namespace

std::optional<TimeZone> TimeZone::named(std::string_view ianaName) {
    if (ianaName.empty()) return std::nullopt;
    try {
        const date::time_zone* zone = date::locate_zone(ianaName);
        return TimeZone(zone, std::string(ianaName));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

TimeZone TimeZone::utc() {
    static const TimeZone zone = *named("UTC");
    return zone;
}

TimeZone TimeZone::current() {
    if (const char* tz = std::getenv("TZ"); tz && *tz) {
        std::string_view name = tz;
        if (name.front() == ':') name.remove_prefix(1);
        if (auto zone = named(name)) return *zone;
    }
    try {
        const date::time_zone* zone = date::current_zone();
        return TimeZone(zone, std::string(zone->name()));
    } catch (const std::exception&) {
        return utc();
    }
}

int TimeZone::offsetSeconds(Date instant) const {
    auto [t, fraction] = split(instant);
    return static_cast<int>(zone_->get_info(t).offset.count());
}

LocalFields TimeZone::fields(Date instant) const {
    auto [t, fraction] = split(instant);
    auto local = t + zone_->get_info(t).offset;
    auto day = date::floor<date::days>(local);
    date::year_month_day ymd{day};
    date::hh_mm_ss<seconds> tod{local - day};
    LocalFields f;
    f.year = static_cast<int>(ymd.year());
    f.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
    f.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
    f.weekday = static_cast<int>(date::weekday{day}.c_encoding()) + 1;
    f.hour = static_cast<int>(tod.hours().count());
    f.minute = static_cast<int>(tod.minutes().count());
    f.second = static_cast<double>(tod.seconds().count()) + fraction;
    return f;
}

int TimeZone::hourOfWeek(Date instant) const {
    LocalFields f = fields(instant);
    return (f.weekday - 1) * 24 + f.hour;
}

Date TimeZone::startOfDay(Date instant) const {
    LocalFields f = fields(instant);
    return *date(f.year, f.month, f.day);
}

Date TimeZone::addingDays(Date instant, int days) const {
    LocalFields f = fields(instant);
    date::sys_days target = date::sys_days{date::year{f.year} / f.month / f.day} + date::days{days};
    date::year_month_day ymd{target};
    auto result = date(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                       static_cast<int>(static_cast<unsigned>(ymd.day())), f.hour, f.minute, f.second);
    return result ? *result : instant + 86'400.0 * days;
}

std::optional<Date> TimeZone::date(int year, int month, int day, int hour, int minute, double second) const {
    if (year < 1000 || year > 4000 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || !(second >= 0 && second < 61)) {
        return std::nullopt;
    }
    date::year_month_day ymd{date::year{year}, date::month{static_cast<unsigned>(month)},
                             date::day{static_cast<unsigned>(day)}};
    if (!ymd.ok()) return std::nullopt;
    double whole = std::floor(second);
    date::local_seconds local = date::local_days{ymd} + std::chrono::hours{hour} + std::chrono::minutes{minute} +
                                seconds{static_cast<long long>(whole)};
    // In every case the offset in force before the wall time is the right one: a skipped
    // time then lands after the gap, and a repeated one on its earlier occurrence.
    date::local_info info = zone_->get_info(local);
    date::sys_seconds utc{local.time_since_epoch() - info.first.offset};
    return toDate(utc, second - whole);
}

std::vector<OffsetSpan> TimeZone::offsetSpans(Date from, Date to) const {
    std::vector<OffsetSpan> spans;
    double end = pinned(to.secondsSince1970());
    auto [t, fraction] = split(from);
    Date cursor = from;
    if (std::isnan(cursor.secondsSince1970())) return spans;
    while (cursor.secondsSince1970() < end) {
        date::sys_info info = zone_->get_info(t);
        Date spanEnd = std::min(toDate(info.end), Date::since1970(end));
        spans.push_back({cursor, spanEnd, static_cast<int>(info.offset.count())});
        if (!(spanEnd > cursor)) break;
        cursor = spanEnd;
        t = info.end;
    }
    return spans;
}

} // namespace brimwell::platform
