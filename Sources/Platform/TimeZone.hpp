#pragma once

#include "Platform/Date.hpp"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace date { class time_zone; }

namespace brimwell::platform {

// Local calendar fields of an instant in a Gregorian calendar. weekday: Sunday = 1 ... Saturday = 7.
struct LocalFields {
    int year = 0;
    int month = 0;   // 1...12
    int day = 0;     // 1...31
    int weekday = 0; // 1 (Sunday) ... 7 (Saturday)
    int hour = 0;
    int minute = 0;
    double second = 0;
    bool operator==(const LocalFields&) const = default;
};

// One stretch of constant UTC offset: [start, end) with offset seconds east of UTC.
struct OffsetSpan {
    Date start;
    Date end;
    int offsetSeconds = 0;
};

// An IANA time zone from the system tzdata, through date/tz. Cheap to copy; safe to share
// between threads. Zone offsets never come from ICU (its built-in data is outdated).
// date/tz reads only the files' transition lists, which end in 2037: later instants keep
// the offset of the last listed transition (no daylight saving).
class TimeZone {
public:
    // The zone with that IANA name, or nothing when tzdata does not know it.
    static std::optional<TimeZone> named(std::string_view ianaName);
    // UTC. Throws std::runtime_error when the system has no tzdata at all.
    static TimeZone utc();
    // The machine's zone ($TZ when set and known, else /etc/localtime), falling back to UTC.
    static TimeZone current();

    const std::string& name() const { return name_; }

    // Instants before year 1019 or after year 3998 are read as the nearest edge of that
    // range, and NaN as 1970-01-01 00:00 UTC, by offsetSeconds, fields and hourOfWeek.

    // Whether the instant lies inside that range, so the lookups below answer for it rather
    // than for the pinned edge. False for NaN. Never throws.
    static bool covers(Date instant);

    // Seconds east of UTC in force at the instant.
    int offsetSeconds(Date instant) const;
    // The local calendar fields of the instant; second keeps the sub-second part.
    LocalFields fields(Date instant) const;
    // (weekday - 1) x 24 + hour, 0...167.
    int hourOfWeek(Date instant) const;
    // The first instant of the local calendar day holding the instant (01:00 where midnight
    // is skipped). An instant outside the calendar range, NaN or infinite, comes back as is.
    Date startOfDay(Date instant) const;
    // The same local wall time `days` calendar days later (or earlier); across a 23- or
    // 25-hour day this is not a multiple of 86,400 s. A wall time the target day skips
    // moves forward by the gap. Outside the calendar range: instant + days x 86,400 s.
    Date addingDays(Date instant, int days) const;
    // A local date-time to an instant. A wall time skipped by a forward shift moves
    // forward by the gap; a repeated one takes the earlier instant. Nothing for fields
    // that name no date (month 13, day 0, second 61...) or a year outside 1000...4000.
    std::optional<Date> date(int year, int month, int day, int hour = 0, int minute = 0, double second = 0) const;
    // The offset spans covering [from, to) exactly, in order (the first starts at from, the
    // last ends at to); none when from >= to or either is NaN. Lets a pass compute local
    // fields of many instants without a zone lookup per instant.
    std::vector<OffsetSpan> offsetSpans(Date from, Date to) const;

    bool operator==(const TimeZone& other) const { return name_ == other.name_; }

private:
    TimeZone(const date::time_zone* zone, std::string name) : zone_(zone), name_(std::move(name)) {}
    const date::time_zone* zone_; // owned by date/tz's database, lives for the process
    std::string name_;
};

} // namespace brimwell::platform
