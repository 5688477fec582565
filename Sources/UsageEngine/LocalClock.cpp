#include "UsageEngine/LocalClock.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell {

namespace {

// How far ahead one refill of the span table reaches.
constexpr double kTableReach = 400.0 * 86'400.0;
constexpr double kDay = 86'400.0;

// Seconds are pinned to the range the platform zone accepts, so day numbers stay defined.
double pinned(double s) {
    if (std::isnan(s)) return 0;
    return std::clamp(s, -30'000'000'000.0, 95'000'000'000.0);
}

} // namespace

const platform::OffsetSpan* LocalClock::spanAt(Date instant) const {
    if (last_ < spans_.size() && !(instant < spans_[last_].start) && instant < spans_[last_].end)
        return &spans_[last_];
    auto find = [&]() -> const platform::OffsetSpan* {
        auto it = std::upper_bound(spans_.begin(), spans_.end(), instant,
                                   [](Date t, const platform::OffsetSpan& s) { return t < s.start; });
        if (it == spans_.begin()) return nullptr;
        --it;
        if (!(instant < it->end)) return nullptr;
        last_ = static_cast<std::size_t>(it - spans_.begin());
        return &*it;
    };
    if (auto span = find()) return span;
    Date from = Date::since1970(pinned(instant.secondsSince1970()));
    spans_ = zone_.offsetSpans(from, from + kTableReach);
    return find();
}

int LocalClock::offsetSeconds(Date instant) const {
    if (auto span = spanAt(instant)) return span->offsetSeconds;
    return zone_.offsetSeconds(instant);
}

int LocalClock::weekdayOfDay(std::int64_t day) {
    // 1970-01-01 was a Thursday (weekday 5).
    std::int64_t m = ((day % 7) + 7 + 4) % 7;
    return static_cast<int>(m) + 1;
}

LocalClock::Local LocalClock::local(Date instant) const {
    double s = pinned(instant.secondsSince1970()) + offsetSeconds(instant);
    double dayFloor = std::floor(s / kDay);
    Local l;
    l.day = static_cast<std::int64_t>(dayFloor); // in range: the seconds are pinned
    l.secondOfDay = s - dayFloor * kDay;
    l.hour = std::clamp(static_cast<int>(l.secondOfDay / 3600.0), 0, 23);
    l.weekday = weekdayOfDay(l.day);
    return l;
}

Date LocalClock::nextHourBoundary(Date instant) const {
    double t = instant.secondsSince1970();
    const platform::OffsetSpan* span = spanAt(instant);
    int offset = span ? span->offsetSeconds : zone_.offsetSeconds(instant);
    double s = t + offset;
    double hourEnd = (std::floor(s / 3600.0) + 1.0) * 3600.0;
    Date candidate = Date::since1970(t + (hourEnd - s));
    if (span && span->end < candidate) candidate = span->end;
    if (!(candidate > instant)) candidate = instant + 3600.0;
    return candidate;
}

bool LocalClock::HourWalk::find(Date instant) {
    // The millisecond before the boundary is looked up again: the boundary is computed in
    // other steps than the lookup, and could round to the other side of an instant on it.
    if (known_ && !(instant < from_) && instant < until_ - 0.001) return false;
    local_ = clock_.local(instant);
    from_ = instant;
    until_ = clock_.nextHourBoundary(instant);
    known_ = true;
    return true;
}

Date LocalClock::nextDayStart(Date instant) const {
    double t = instant.secondsSince1970();
    const platform::OffsetSpan* span = spanAt(instant);
    if (span) {
        double s = t + span->offsetSeconds;
        double dayEnd = (std::floor(s / kDay) + 1.0) * kDay;
        Date candidate = Date::since1970(t + (dayEnd - s));
        if (candidate < span->end && candidate > instant) return candidate;
    }
    // An offset change before the next midnight: let the calendar find the midnight.
    Date next = zone_.startOfDay(zone_.addingDays(zone_.startOfDay(instant), 1));
    if (!(next > instant)) next = instant + kDay;
    return next;
}

} // namespace brimwell
