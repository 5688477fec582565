#include "Platform/TimeZone.hpp"

#include <date/tz.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace brimwell::platform {

namespace {

using std::chrono::seconds;

// The calendar range: 1019-05 ... 3998-02 UTC. Instants outside it (and NaN) are pinned to
// it for the field lookups, so calendar arithmetic stays defined; every pinned instant, in
// any zone, still names a year that date() accepts. No real reading or log line lies out there.
constexpr double kLowest = -30'000'000'000.0;
constexpr double kHighest = 64'000'000'000.0;
constexpr int kFirstYear = 1000;
constexpr int kLastYear = 4000;
// More calendar days than lie between the first and last year; bounds day arithmetic
// before it can overflow date/tz's 32-bit day counts.
constexpr long long kMaxDayStep = 1'200'000;

bool inCalendarRange(double s) { return s >= kLowest && s <= kHighest; }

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
        // date/tz reads a zone's file on first use and throws then when it is unreadable;
        // reading it here keeps every later call on this zone from throwing.
        (void)zone->get_info(date::sys_seconds{});
        return TimeZone(zone, std::string(ianaName));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

TimeZone TimeZone::utc() {
    static const TimeZone zone = [] {
        if (auto found = named("UTC")) return *found;
        if (auto found = named("Etc/UTC")) return *found;
        throw std::runtime_error("no time-zone data in /usr/share/zoneinfo (is tzdata installed?)");
    }();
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
        if (auto known = named(zone->name())) return *known;
    } catch (const std::exception&) {
    }
    return utc();
}

bool TimeZone::covers(Date instant) { return inCalendarRange(instant.secondsSince1970()); }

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
    if (!inCalendarRange(instant.secondsSince1970())) return instant;
    LocalFields f = fields(instant);
    return date(f.year, f.month, f.day).value_or(instant);
}

Date TimeZone::addingDays(Date instant, int days) const {
    Date plain = instant + 86'400.0 * days;
    if (!inCalendarRange(instant.secondsSince1970()) || std::llabs(days) > kMaxDayStep) return plain;
    LocalFields f = fields(instant);
    date::sys_days target = date::sys_days{date::year{f.year} / f.month / f.day} + date::days{days};
    date::year_month_day ymd{target};
    auto result = date(static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                       static_cast<int>(static_cast<unsigned>(ymd.day())), f.hour, f.minute, f.second);
    return result.value_or(plain);
}

std::optional<Date> TimeZone::date(int year, int month, int day, int hour, int minute, double second) const {
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 ||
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
    auto [t, fraction] = split(from);
    Date cursor = from;
    // NaN compares false, so a NaN bound yields no spans.
    while (cursor < to) {
        date::sys_info info = zone_->get_info(t);
        double boundary = static_cast<double>(info.end.time_since_epoch().count());
        // The last span of the data runs on to the end of time: close it at `to`.
        Date spanEnd = boundary > kHighest ? to : std::min(Date::since1970(boundary), to);
        spans.push_back({cursor, spanEnd, static_cast<int>(info.offset.count())});
        if (!(spanEnd > cursor)) break;
        cursor = spanEnd;
        t = info.end;
    }
    return spans;
}

} // namespace brimwell::platform
