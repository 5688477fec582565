#pragma once

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"

#include <vector>

namespace brimwell::DayGrid {

// One calendar-day column of a window: [start, end).
struct Column {
    Date start;
    Date end;
    bool isFullDay = false; // starts at a local midnight (to the second) and lasts >= 82,800 s

    bool operator==(const Column&) const = default;
};

// The window [windowStart, windowEnd) cut at each local midnight of `calendar`, in time order;
// partial days at either end become narrower columns. Empty for an empty or reversed window.
// Never throws.
std::vector<Column> columns(Date windowStart, Date windowEnd, const platform::TimeZone& calendar);

} // namespace brimwell::DayGrid
