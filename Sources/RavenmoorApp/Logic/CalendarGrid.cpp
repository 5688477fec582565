/*
 * Lays a day list out as week columns with Sunday on top, turning each cell's local date in the
 * zone into a civil day number. The constructor fixes the Sunday that starts the first column, the
 * last day, and a list of levels sorted by day number. column then looks each of its seven days up
 * in that list by binary search. width and visibleColumns turn the week count into drawing
 * geometry.
 */
#include "RavenmoorApp/Logic/CalendarGrid.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t civilDayNumber(std::int64_t y, unsigned m, unsigned d) {
    // Counts years from March, so January and February belong to the year before and the leap day
    // ends the year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year: 1 March (m 3) gives (0 + 2) / 5 + 0 = 0; 1 January (m 1) gives
    // (1530 + 2) / 5 = 306.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset moves day 0 to 1970-01-01, so civilDayNumber(1970, 1, 1) is 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::int64_t dayNumber(const platform::TimeZone& zone, Date day) {
    const auto f = zone.fields(day);
    return civilDayNumber(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day));
}

} // namespace

CalendarGrid::CalendarGrid(const std::vector<DayCell>& days, const platform::TimeZone& zone) : zone_(zone) {
    if (days.empty()) return;
    const std::int64_t first = dayNumber(zone, days.front().day);
    const int weekday = zone.fields(days.front().day).weekday; // 1 = Sunday
    // Backs up to the Sunday of the first day's week: a Wednesday (weekday 4) moves back three
    // days.
    firstDayNumber_ = first - (weekday - 1);
    lastDayNumber_ = dayNumber(zone, days.back().day);
    // Example: first Sunday at day 0 and last day 20 give 20 / 7 = 2, plus 1, so 3 columns. The
    // max keeps a last day before that Sunday from giving a negative count.
    weeks_ = std::max<std::int64_t>((lastDayNumber_ - firstDayNumber_) / 7, 0) + 1;

    levels_.reserve(days.size());
    for (const auto& cell : days) {
        const auto level = cell.level;
        // Levels from -1 to 5 pass through unchanged; any value outside that range becomes 5.
        const int clamped = level < -1 || level > 5 ? 5 : static_cast<int>(level); // any other value draws clear
        levels_.emplace_back(dayNumber(zone, cell.day), clamped);
    }
    // Stable, so the first cell of a repeated day comes first and wins the lookup.
    std::stable_sort(levels_.begin(), levels_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::array<int, 7> CalendarGrid::column(std::int64_t w) const {
    std::array<int, 7> out;
    out.fill(noDay);
    if (w < 0 || w >= weeks_) return out;
    for (int d = 0; d < 7; ++d) {
        const std::int64_t n = firstDayNumber_ + w * 7 + d;
        // Days past the last one stay noDay. Days of the first column before the first cell find
        // no entry and read 0.
        if (n > lastDayNumber_) continue;
        const auto it = std::lower_bound(levels_.begin(), levels_.end(), n,
                                         [](const auto& entry, std::int64_t key) { return entry.first < key; });
        // lower_bound lands on the first entry for day n, which the stable sort put first among
        // repeats.
        out[static_cast<std::size_t>(d)] = it != levels_.end() && it->first == n ? it->second : 0;
    }
    return out;
}

double CalendarGrid::width(double cell, double gap) const {
    // With no weeks the width is 0, not -gap.
    if (weeks_ <= 0) return 0;
    // Example: 3 weeks with cell 10 and gap 2 give 30 + 4 = 34.
    return static_cast<double>(weeks_) * cell + static_cast<double>(weeks_ - 1) * gap;
}

std::pair<std::int64_t, std::int64_t> CalendarGrid::visibleColumns(double x0, double x1, double cell,
                                                                   double gap) const {
    const double pitch = cell + gap;
    // A pitch that is not positive (NaN included), or an empty or NaN x range, gives the empty
    // range {0, 0}.
    if (weeks_ <= 0 || !(pitch > 0) || !(x1 > x0)) return {0, 0};
    const auto clampIndex = [&](double v) {
        // Negative and NaN positions clamp to column 0; positions at or past weeks_ clamp to
        // weeks_.
        if (!(v > 0)) return std::int64_t{0};
        if (v >= static_cast<double>(weeks_)) return weeks_;
        return static_cast<std::int64_t>(v);
    };
    const std::int64_t first = clampIndex(std::floor(x0 / pitch));
    // ceil keeps a partly shown last column: x from 5 to 25 with pitch 12 gives floor 0.41 = 0 and
    // ceil 2.08 = 3, so columns [0, 3).
    const std::int64_t last = clampIndex(std::ceil(x1 / pitch));
    return {first, std::max(first, last)};
}

} // namespace brimwell
