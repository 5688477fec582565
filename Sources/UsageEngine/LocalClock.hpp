#pragma once

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"

#include <cstdint>
#include <vector>

namespace brimwell {

// Local wall-clock fields of many instants in one zone, from a cached table of offset spans
// instead of a zone lookup per instant. Gregorian calendar, weekday Sunday = 1. A clock is
// cheap to make and meant for one computation on one thread (its cache is not locked).
// Nothing here throws except allocation.
class LocalClock {
public:
    struct Local {
        std::int64_t day = 0;    // local calendar day, counted from 1970-01-01
        double secondOfDay = 0;  // 0 ..< 86,400 (up to 90,000 on no day: wall seconds)
        int hour = 0;            // 0...23
        int weekday = 1;         // 1 (Sunday) ... 7 (Saturday)
        int hourOfWeek() const { return (weekday - 1) * 24 + hour; }
    };

    explicit LocalClock(platform::TimeZone zone) : zone_(std::move(zone)) {}

    const platform::TimeZone& zone() const { return zone_; }

    // The offset east of UTC in force at the instant, and when it next changes.
    int offsetSeconds(Date instant) const;
    Local local(Date instant) const;

    // The weekday (1...7) of a local calendar day number.
    static int weekdayOfDay(std::int64_t day);

    // The first instant after `instant` at which the local hour or the offset changes.
    // Always later than `instant` for a finite instant.
    Date nextHourBoundary(Date instant) const;

    // The start of the local day after the one holding `instant` (a day of 23 or 25 hours
    // keeps its true length). Always later than `instant` for a finite instant.
    Date nextDayStart(Date instant) const;

    // The first instant of the local day holding `instant`.
    Date startOfDay(Date instant) const { return zone_.startOfDay(instant); }

    // The local fields of instants met mostly in time order, looked up once per local hour:
    // the fields found for an instant hold until the clock's next hour boundary after it.
    class HourWalk {
    public:
        explicit HourWalk(const LocalClock& clock) : clock_(clock) {}
        // Makes local() the fields at `instant`; true when they were looked up anew.
        bool find(Date instant);
        const Local& local() const { return local_; }

    private:
        const LocalClock& clock_;
        Local local_;
        Date from_, until_;
        bool known_ = false;
    };

private:
    const platform::OffsetSpan* spanAt(Date instant) const;

    platform::TimeZone zone_;
    mutable std::vector<platform::OffsetSpan> spans_;
    mutable std::size_t last_ = 0; // the span of the previous lookup: most lookups move forward a little
};

} // namespace brimwell
