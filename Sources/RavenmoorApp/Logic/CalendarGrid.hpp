#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Platform/TimeZone.hpp"
#include "UsageModel/DayCell.hpp"

namespace brimwell {

// The history calendar's week columns (Sunday on top) laid out from the day list once per
// snapshot. Columns are produced on demand for the range a view shows, so a history that
// reaches back decades (a bogus 1970 event) costs only a day index and the visible cells,
// never a column or a widget per week.
class CalendarGrid {
public:
    static constexpr int noDay = -1; // a day after the last one: drawn clear

    // Lays the days (in day order) out in `zone`; the first cell of a repeated day keeps its
    // level. Cost: one calendar lookup per cell. Never throws.
    CalendarGrid(const std::vector<DayCell>& days, const platform::TimeZone& zone);

    // The number of week columns; 0 for no days.
    std::int64_t weeks() const { return weeks_; }

    // The seven levels of column w, Sunday first: the day's level, 0 for a day without a
    // cell, noDay past the last day. Out-of-range columns are all noDay.
    std::array<int, 7> column(std::int64_t w) const;

    // The width of the whole grid in points for a cell size and gap.
    double width(double cell, double gap) const;

    // The columns [first, last) that intersect the x range [x0, x1) of a grid drawn from x = 0.
    std::pair<std::int64_t, std::int64_t> visibleColumns(double x0, double x1, double cell, double gap) const;

private:
    platform::TimeZone zone_;
    std::int64_t weeks_ = 0;
    std::int64_t firstDayNumber_ = 0; // civil day number of the week start (Sunday)
    std::int64_t lastDayNumber_ = 0;  // civil day number of the last day
    std::vector<std::pair<std::int64_t, int>> levels_; // (day number, level), by day number
};

} // namespace brimwell
