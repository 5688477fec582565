/*
 * Tests CalendarGrid, which lays dated level cells into week columns of seven rows, Sunday first.
 * The span runs from the first cell's week to the last cell's week. A day inside the span that has
 * no cell reads 0, and a slot outside it reads noDay. Besides the column contents, the tests check
 * the width of a year, clipping to visible columns, and a stray 1970 cell that stretches the span
 * over decades without filling it.
 */
#include "RavenmoorApp/Logic/CalendarGrid.hpp"

#include <gtest/gtest.h>

#include "ChartFixtures.hpp"

namespace brimwell {
namespace {

using namespace testing;
using Levels = std::array<int, 7>;
// X is the noDay marker, used for slots before the first day, after the last day, or in a column
// outside the grid.
constexpr int X = CalendarGrid::noDay;

// 2026-03-04 is a Wednesday.
Date day(int d, int month = 3, int year = 2026) { return *utc().date(year, month, d); }

TEST(CalendarGrid, Table) {
    struct Case {
        const char* what;
        std::vector<DayCell> days;
        std::vector<Levels> columns;
    };
    // 2026-03-01 is a Sunday, so day(4) sits in row 3 and day(7) in row 6. Day 8 starts a second
    // column. A second cell on the same date, an hour later, is ignored. Levels are kept as given,
    // even 5 and -3.
    const Case cases[] = {
        {"no days", {}, {}},
        {"one Wednesday", {{day(4), 1, 3}}, {{0, 0, 0, 3, X, X, X}}},
        {"ending on a Saturday", {{day(1), 1, 1}, {day(7), 1, 4}}, {{1, 0, 0, 0, 0, 0, 4}}},
        {"ending on a Sunday", {{day(1), 1, 1}, {day(8), 1, 2}}, {{1, 0, 0, 0, 0, 0, 0}, {2, X, X, X, X, X, X}}},
        {"same day twice: first wins", {{day(4), 1, 2}, {day(4) + 3600, 1, 4}}, {{0, 0, 0, 2, X, X, X}}},
        {"odd levels stay odd", {{day(1), 1, 5}, {day(2), 1, -3}}, {{5, 5, X, X, X, X, X}}},
    };
    for (const auto& c : cases) {
        const CalendarGrid grid(c.days, utc());
        ASSERT_EQ(grid.weeks(), static_cast<std::int64_t>(c.columns.size())) << c.what;
        for (std::size_t w = 0; w < c.columns.size(); ++w) EXPECT_EQ(grid.column(w), c.columns[w]) << c.what;
        // Column indexes outside 0 to weeks()-1 give an all-noDay column rather than failing.
        EXPECT_EQ(grid.column(-1), (Levels{X, X, X, X, X, X, X}));
        EXPECT_EQ(grid.column(grid.weeks()), (Levels{X, X, X, X, X, X, X}));
    }
}

TEST(CalendarGrid, AYearIs845PointsWide) {
    // 2025-03-02 (a Sunday) to 2026-02-28 (a Saturday): 52 weeks; one more day makes 53.
    std::vector<DayCell> days{{day(2, 3, 2025), 1, 1}, {day(1, 3, 2026), 1, 1}};
    const CalendarGrid grid(days, utc());
    EXPECT_EQ(grid.weeks(), 53);
    // 845 = 53 columns of 13 plus 52 gaps of 3 between them, so no gap is counted after the last
    // column.
    EXPECT_DOUBLE_EQ(grid.width(13, 3), 845);
}

TEST(CalendarGrid, ABogus1970DayCostsOnlyItsVisibleColumns) {
    std::vector<DayCell> days{{Date::since1970(0), 1, 4}};
    for (int d = 1; d <= 28; ++d) days.push_back({day(d, 2), 1, 2});
    const CalendarGrid grid(days, utc());
    // The span from 1970 to 2026 makes the week count over 2900, but no per-column storage is
    // asserted.
    EXPECT_GT(grid.weeks(), 2900); // decades of columns exist only as a count
    // The window covers the last 600 points. At 16 points per column that is 37.5 columns, so at
    // most 39 are touched, and the half-open end equals weeks().
    const auto [first, last] = grid.visibleColumns(grid.width(13, 3) - 600, grid.width(13, 3), 13, 3);
    EXPECT_LE(last - first, 39);
    EXPECT_EQ(last, grid.weeks());
    EXPECT_EQ(grid.column(0)[4], 4); // 1970-01-01 was a Thursday
    // The week after 1970-01-01 lies inside the span but has no cells, so it reads 0s, not noDay.
    EXPECT_EQ(grid.column(1), (Levels{0, 0, 0, 0, 0, 0, 0}));
}

TEST(CalendarGrid, VisibleColumns) {
    // 70 days after a Sunday is again a Sunday, ten weeks later, which gives 11 columns.
    const CalendarGrid grid({{day(1), 1, 1}, {day(1) + 70 * 86400.0, 1, 1}}, utc()); // 11 weeks
    EXPECT_EQ(grid.weeks(), 11);
    // Column 0 covers 0–13 and column 1 starts at 16, so [0,16) touches column 0 alone. [17,33)
    // touches column 1 (16–29) and column 2 (from 32). Wider ranges clamp to 0..11, and an empty
    // range gives nothing.
    EXPECT_EQ(grid.visibleColumns(0, 16, 13, 3), (std::pair<std::int64_t, std::int64_t>{0, 1}));
    EXPECT_EQ(grid.visibleColumns(17, 33, 13, 3), (std::pair<std::int64_t, std::int64_t>{1, 3}));
    EXPECT_EQ(grid.visibleColumns(-50, 1e9, 13, 3), (std::pair<std::int64_t, std::int64_t>{0, 11}));
    EXPECT_EQ(grid.visibleColumns(10, 10, 13, 3), (std::pair<std::int64_t, std::int64_t>{0, 0}));
}

} // namespace
} // namespace brimwell
