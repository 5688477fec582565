/*
 * Tests DayGrid::columns, which cuts a time window into columns at each local midnight of a zone.
 * Every test passes its expectations through expectColumns, which checks the window's edges, each
 * column's length and full-day flag, and that columns abut with no gaps. The cases cover three
 * zones, daylight-saving days of 23, 23.5, 24.5 and 25 hours, a skipped midnight, windows shorter
 * than a day, a start a fraction of a second past midnight, and an infinite end.
 */
#include "UsageEngine/DayGrid.hpp"

#include "EngineTestSupport.hpp"

#include <limits>

using namespace brimwell;
using namespace brimwell::testing;

namespace {

// Expected length in hours and full-day flag of one column.
struct Shape {
    double hours;
    bool full;
};

// ASSERT on the count returns early on mismatch, so front(), back() and shape[i] are never read
// out of range; the streamed index names the failing column.
void expectColumns(const std::vector<DayGrid::Column>& cols, Date start, Date end, const std::vector<Shape>& shape) {
    ASSERT_EQ(cols.size(), shape.size());
    EXPECT_EQ(cols.front().start, start);
    EXPECT_EQ(cols.back().end, end);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        EXPECT_DOUBLE_EQ((cols[i].end - cols[i].start) / kHour, shape[i].hours) << i;
        EXPECT_EQ(cols[i].isFullDay, shape[i].full) << i;
        if (i > 0) {
            EXPECT_EQ(cols[i].start, cols[i - 1].end) << i;
        }
    }
}

TEST(DayGrid, EmptyOrReversedWindowHasNoColumns) {
    auto ny = newYork();
    Date t = at(ny, 2026, 5, 4, 9);
    EXPECT_TRUE(DayGrid::columns(t, t, ny).empty());
    EXPECT_TRUE(DayGrid::columns(t, t - 1, ny).empty());
}

// From Monday 09:00 to the next Monday 09:00 the first column runs 09:00 to midnight (15 h), six
// whole days follow, and the last runs midnight to 09:00 (9 h): 8 columns.
TEST(DayGrid, WeekFromMondayMorningInEachZone) {
    for (const auto& z : {newYork(), kolkata(), lordHowe()}) {
        Date start = at(z, 2026, 5, 4, 9);
        Date end = at(z, 2026, 5, 11, 9);
        expectColumns(DayGrid::columns(start, end, z), start, end,
                      {{15, false}, {24, true}, {24, true}, {24, true}, {24, true}, {24, true}, {24, true}, {9, false}});
    }
}

TEST(DayGrid, MidnightToMidnightGivesSevenFullDays) {
    for (const auto& z : {newYork(), kolkata(), lordHowe()}) {
        Date start = at(z, 2026, 5, 3);
        Date end = at(z, 2026, 5, 10);
        auto cols = DayGrid::columns(start, end, z);
        expectColumns(cols, start, end, std::vector<Shape>(7, {24, true}));
    }
}

TEST(DayGrid, DaylightSavingDaysKeepTheirLengthAndCountAsFull) {
    struct Case {
        platform::TimeZone zone;
        int y, m, d;
        double dayHours;
    };
    const Case cases[] = {
        {newYork(), 2026, 3, 8, 23},     // spring forward
        {newYork(), 2026, 11, 1, 25},    // fall back
        {lordHowe(), 2026, 10, 4, 23.5}, // half-hour shift forward
        {lordHowe(), 2026, 4, 5, 24.5},  // half-hour shift back
    };
    for (const Case& c : cases) {
        // Noon of the day before: midnight minus 12 h needs no shift, because the change falls on
        // the following day. The window is thus 12 h partial, the changed day, then 12 h partial.
        Date start = at(c.zone, c.y, c.m, c.d) - 12 * kHour;
        Date end = at(c.zone, c.y, c.m, c.d + 1, 12);
        expectColumns(DayGrid::columns(start, end, c.zone), start, end,
                      {{12, false}, {c.dayHours, true}, {12, false}});
    }
}

// In Beirut the spring change skips midnight itself (00:00 -> 01:00): that day starts at
// 01:00, and the days after it still start at their midnights.
TEST(DayGrid, ASkippedMidnightDoesNotShiftTheFollowingDays) {
    auto beirut = zone("Asia/Beirut");
    Date start = at(beirut, 2026, 3, 27);
    Date end = at(beirut, 2026, 4, 1);
    auto cols = DayGrid::columns(start, end, beirut);
    // Five days from the 27th give five columns; the third, ending at the 30th's midnight, is the
    // one 23 hours long.
    expectColumns(cols, start, end, {{24, true}, {24, true}, {23, true}, {24, true}, {24, true}});
    EXPECT_EQ(cols[3].start, at(beirut, 2026, 3, 30));
}

TEST(DayGrid, WindowInsideOneDay) {
    auto kol = kolkata();
    Date midnight = at(kol, 2026, 5, 4);
    // 03:00 to 20:00 is 17 hours inside one day, so there is a single column and it is partial.
    auto cols = DayGrid::columns(midnight + 3 * kHour, midnight + 20 * kHour, kol);
    ASSERT_EQ(cols.size(), 1u);
    EXPECT_FALSE(cols[0].isFullDay);
    // From midnight, 23 hours is enough for a whole day; 22 is not.
    EXPECT_TRUE(DayGrid::columns(midnight, midnight + 23 * kHour, kol)[0].isFullDay);
    EXPECT_FALSE(DayGrid::columns(midnight, midnight + 22 * kHour, kol)[0].isFullDay);
}

TEST(DayGrid, StartLessThanASecondAfterMidnightCountsAsMidnight) {
    auto lh = lordHowe();
    Date midnight = at(lh, 2026, 5, 4);
    // A start half a second after midnight still counts as that midnight, so a window of exactly
    // kDay is a full day; a start one second after it does not.
    EXPECT_TRUE(DayGrid::columns(midnight + 0.5, midnight + kDay, lh)[0].isFullDay);
    EXPECT_FALSE(DayGrid::columns(midnight + 1.0, midnight + kDay + 1.0, lh)[0].isFullDay);
}

TEST(DayGrid, AnEndlessWindowStillEnds) {
    auto ny = newYork();
    Date start = at(ny, 2026, 5, 4);
    // The end is an infinite instant. The test asserts only that the call returns and yields at
    // least one column.
    auto cols = DayGrid::columns(start, Date::since1970(std::numeric_limits<double>::infinity()), ny);
    EXPECT_FALSE(cols.empty());
}

} // namespace
