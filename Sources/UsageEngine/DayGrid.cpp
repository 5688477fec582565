#include "UsageEngine/DayGrid.hpp"

#include "UsageEngine/WalkLimits.hpp"

#include <cmath>

namespace brimwell::DayGrid {

namespace {

// 23 hours: the short day of a daylight-saving change still counts as a whole day.
constexpr double kFullDay = 82'800.0;

// The next local midnight after a midnight. Going through the start of the day keeps the
// walk on midnights even in a zone whose midnight is skipped once a year.
Date nextMidnight(Date midnight, const platform::TimeZone& calendar) {
    return calendar.startOfDay(calendar.addingDays(midnight, 1));
}

} // namespace

std::vector<Column> columns(Date windowStart, Date windowEnd, const platform::TimeZone& calendar) {
    std::vector<Column> result;
    if (!(windowEnd > windowStart)) return result;

    std::vector<Date> cuts{windowStart};
    Date boundary = nextMidnight(calendar.startOfDay(windowStart), calendar);
    if (!(boundary > windowStart)) boundary = windowEnd;
    while (boundary < windowEnd && cuts.size() <= WalkLimits::maxDailySteps) {
        cuts.push_back(boundary);
        Date next = nextMidnight(boundary, calendar);
        if (!(next > boundary)) break;
        boundary = next;
    }
    if (!(cuts.back() == windowEnd)) cuts.push_back(windowEnd);

    for (std::size_t i = 1; i < cuts.size(); ++i) {
        Date a = cuts[i - 1];
        Date b = cuts[i];
        bool atMidnight = std::floor(a.secondsSince1970()) ==
                          std::floor(calendar.startOfDay(a).secondsSince1970());
        result.push_back({a, b, atMidnight && (b - a) >= kFullDay});
    }
    return result;
}

} // namespace brimwell::DayGrid
