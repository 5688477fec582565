/*
 * Checks the time-zone layer against the system's tzdata around 2026 transitions, in zones that
 * shift by an hour, by half an hour, or not at all. Covered are lookup by exact IANA name, the TZ
 * variable, local fields and offsets, start of day and day addition across short and long days,
 * instants built from local fields, offset spans, and instants beyond the calendar. at wraps
 * seconds into a Date. zone records a failure for a name tzdata lacks, but falls back to UTC so
 * the remaining cases still run.
 */
#include "Platform/TimeZone.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

namespace brimwell::platform {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Date at(double secondsSince1970) { return Date::since1970(secondsSince1970); }

TimeZone zone(const char* name) {
    auto found = TimeZone::named(name);
    if (!found) ADD_FAILURE() << "tzdata lacks " << name;
    return found.value_or(TimeZone::utc());
}

// The 2026 transitions these tests lean on, in UTC seconds:
//   New York   1772953200 (Mar 8 02:00 EST -> 03:00 EDT)   1793512800 (Nov 1 02:00 EDT -> 01:00 EST)
//   London     1774746000 (Mar 29 01:00 GMT -> 02:00 BST)   1792890000 (Oct 25 02:00 BST -> 01:00 GMT)
//   Lord Howe  1775314800 (Apr 5 02:00 +11 -> 01:30 +10:30) 1791041400 (Oct 4 02:00 +10:30 -> 02:30 +11)

TEST(TimeZone, NamedKnowsIanaNamesOnly) {
    // Names are matched exactly as given. Wrong case, a trailing slash, dot-dot segments, files in
    // the zone folder that are not zones, and offset strings are all refused, and a found zone
    // reports the name it was asked for.
    const struct {
        const char* name;
        bool known;
    } cases[] = {
        {"America/New_York", true},
        {"Asia/Kolkata", true},
        {"Australia/Lord_Howe", true},
        {"Europe/London", true},
        {"UTC", true},
        {"", false},
        {"america/new_york", false},
        {"America/New_York/", false},
        {"America/../America/New_York", false},
        {"../../etc/passwd", false},
        {"Mars/Olympus", false},
        {"zone.tab", false},
        {"posixrules", false},
        {"+05:30", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto found = TimeZone::named(c.name);
        ASSERT_EQ(found.has_value(), c.known);
        if (found) {
            EXPECT_EQ(found->name(), c.name);
        }
    }
    EXPECT_EQ(TimeZone::utc().offsetSeconds(at(1'800'000'000)), 0);
}

TEST(TimeZone, CurrentFollowsTheTzVariable) {
    // The old TZ is saved and put back at the end, so later tests see the machine's setting. A
    // leading colon, as in the second case, is dropped before the lookup.
    std::optional<std::string> saved;
    if (const char* old = std::getenv("TZ")) saved = old;
    const struct {
        const char* tz;
        const char* expected;
    } cases[] = {
        {"Asia/Kolkata", "Asia/Kolkata"},
        {":Australia/Lord_Howe", "Australia/Lord_Howe"},
        {"Europe/London", "Europe/London"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz);
        setenv("TZ", c.tz, 1);
        EXPECT_EQ(TimeZone::current().name(), c.expected);
    }
    // An unknown name falls back to the machine's zone; all that matters is a usable zone.
    setenv("TZ", "Nowhere/Special", 1);
    EXPECT_FALSE(TimeZone::current().name().empty());
    if (saved) {
        setenv("TZ", saved->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
}

TEST(TimeZone, FieldsWeekdayAndHourOfWeek) {
    // LocalFields runs year, month, day, weekday, hour, minute, second, with weekday 1 for Sunday,
    // so 1970-01-01, a Thursday, is 5. hourOfWeek counts wall-clock hours from Sunday 00:00: that
    // Thursday midnight is 4 * 24 = 96 and Saturday 23:59 is 167. Offsets are seconds east of UTC,
    // so 19800 is 5.5 hours. Half a second before 1970 lands on 23:59:59.5 of the day before.
    const struct {
        const char* zone;
        double instant;
        LocalFields expected;
        int offset;
        int hourOfWeek;
    } cases[] = {
        {"UTC", 0, {1970, 1, 1, 5, 0, 0, 0}, 0, 96},
        {"UTC", -0.5, {1969, 12, 31, 4, 23, 59, 59.5}, 0, 95},
        {"Asia/Kolkata", 1797100200, {2026, 12, 13, 1, 0, 0, 0}, 19800, 0},        // Sunday midnight
        {"Asia/Kolkata", 1797100199.25, {2026, 12, 12, 7, 23, 59, 59.25}, 19800, 167},
        {"Asia/Kolkata", 1797704999, {2026, 12, 19, 7, 23, 59, 59}, 19800, 167},
        {"America/New_York", 1772953199, {2026, 3, 8, 1, 1, 59, 59}, -18000, 1},
        {"America/New_York", 1772953200, {2026, 3, 8, 1, 3, 0, 0}, -14400, 3},
        {"America/New_York", 1793512799, {2026, 11, 1, 1, 1, 59, 59}, -14400, 1},
        {"America/New_York", 1793512800, {2026, 11, 1, 1, 1, 0, 0}, -18000, 1},    // 01:00 again
        {"Europe/London", 1792889999, {2026, 10, 25, 1, 1, 59, 59}, 3600, 1},
        {"Europe/London", 1792890000, {2026, 10, 25, 1, 1, 0, 0}, 0, 1},
        {"Australia/Lord_Howe", 1791041399, {2026, 10, 4, 1, 1, 59, 59}, 37800, 1},
        {"Australia/Lord_Howe", 1791041400, {2026, 10, 4, 1, 2, 30, 0}, 39600, 2},
        {"Australia/Lord_Howe", 1775314799, {2026, 4, 5, 1, 1, 59, 59}, 39600, 1},
        {"Australia/Lord_Howe", 1775314800, {2026, 4, 5, 1, 1, 30, 0}, 37800, 1},
    };
    // After New York's spring skip, 03:00 gives hour 3, with no hour 2 that day. In autumn, 01:00
    // occurs twice and both read as hour 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.instant);
        TimeZone tz = zone(c.zone);
        EXPECT_EQ(tz.fields(at(c.instant)), c.expected);
        EXPECT_EQ(tz.offsetSeconds(at(c.instant)), c.offset);
        EXPECT_EQ(tz.hourOfWeek(at(c.instant)), c.hourOfWeek);
    }
}

TEST(TimeZone, StartOfDayOnShortAndLongDays) {
    // startOfDay is the instant of local midnight, whose offset can differ from the given
    // instant's. Mar 8 noon EDT (1772985600) goes back 39600 s, eleven hours, to midnight EST,
    // because two to three o'clock was skipped. Half a second before 1970 starts at -86400.
    const struct {
        const char* zone;
        double instant;
        double start;
    } cases[] = {
        {"America/New_York", 1772985600, 1772946000},    // Mar 8 12:00 EDT -> 00:00 EST
        {"America/New_York", 1772946000, 1772946000},    // midnight is its own start
        {"America/New_York", 1772945999, 1772859600},    // a second before: the day before
        {"America/New_York", 1793552400, 1793505600},    // Nov 1 12:00 EST -> 00:00 EDT
        {"America/New_York", 1793512800, 1793505600},    // the repeated 01:00
        {"Europe/London", 1774772100, 1774742400},
        {"Europe/London", 1792919700, 1792882800},
        {"Australia/Lord_Howe", 1791075600, 1791034200}, // Oct 4, 23.5-hour day
        {"Australia/Lord_Howe", 1775352600, 1775307600}, // Apr 5, 24.5-hour day
        {"Asia/Kolkata", 1797704970.5, 1797618600},
        {"UTC", -0.5, -86400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.instant);
        EXPECT_EQ(zone(c.zone).startOfDay(at(c.instant)), at(c.start));
    }
}

TEST(TimeZone, AddingDaysKeepsTheWallTimeAcrossShifts) {
    // addingDays moves the local date and keeps the wall time, so the elapsed seconds vary: Mar 7
    // noon to Mar 8 noon in New York is 82800 s, 23 hours. A wall time skipped on the target day
    // moves forward by the gap, a repeated one takes its earlier occurrence, and fractions of a
    // second are kept. Counts are of days, not years: Feb 29 2028 plus 365 is Feb 28 2029.
    const struct {
        const char* zone;
        double instant;
        int days;
        double expected;
    } cases[] = {
        {"America/New_York", 1772902800, 1, 1772985600},   // Mar 7 12:00 -> Mar 8 12:00: 23 h
        {"America/New_York", 1772985600, -1, 1772902800},
        {"America/New_York", 1772816400, 4, 1773158400},   // Mar 6 -> Mar 10 12:00
        {"America/New_York", 1793462400, 1, 1793552400},   // Oct 31 -> Nov 1 12:00: 25 h
        {"America/New_York", 1772868600, 1, 1772955000},   // Mar 7 02:30 -> skipped, lands 03:30 EDT
        {"America/New_York", 1793424600, 1, 1793511000},   // Oct 31 01:30 -> the earlier Nov 1 01:30
        {"America/New_York", 1769878800, 28, 1772298000},  // Jan 31 -> Feb 28
        {"America/New_York", 1835456400, 365, 1866992400}, // Feb 29 2028 -> Feb 28 2029
        {"Europe/London", 1774689300, 1, 1774772100},      // 23 h
        {"Europe/London", 1792829700, 1, 1792919700},      // 25 h
        {"Australia/Lord_Howe", 1790991000, 1, 1791075600},// 23.5 h
        {"Australia/Lord_Howe", 1775264400, 1, 1775352600},// 24.5 h
        {"Asia/Kolkata", 1797100200.75, 7, 1797705000.75},
        {"Asia/Kolkata", 1797100200, 0, 1797100200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " " << c.instant << " + " << c.days);
        EXPECT_EQ(zone(c.zone).addingDays(at(c.instant), c.days), at(c.expected));
    }
}

TEST(TimeZone, DateFromLocalFields) {
    struct Fields {
        int year, month, day, hour, minute;
        double second;
    };
    // date() builds an instant from local fields. A skipped time moves forward by the gap, so New
    // York's 02:30 and 03:30 on Mar 8 give the same instant, and Lord Howe's 02:15 becomes 02:45;
    // a repeated time takes the earlier, daylight occurrence. Second 60 rolls into the next
    // minute, so Kolkata's Dec 19 23:59:60 is Dec 20 midnight. No instant is given for dates that
    // do not exist, fields out of range, seconds that are 61, negative or not finite, or the years
    // 999 and 4001.
    const struct {
        const char* zone;
        Fields local;
        std::optional<double> expected;
    } cases[] = {
        {"America/New_York", {2026, 3, 8, 0, 0, 0}, 1772946000},
        {"America/New_York", {2026, 3, 8, 2, 30, 0}, 1772955000},     // skipped: 03:30 EDT
        {"America/New_York", {2026, 3, 8, 3, 30, 0}, 1772955000},
        {"America/New_York", {2026, 11, 1, 1, 30, 0}, 1793511000},    // repeated: the EDT one
        {"Europe/London", {2026, 3, 29, 1, 30, 0}, 1774747800},       // skipped: 02:30 BST
        {"Europe/London", {2026, 10, 25, 1, 30, 0}, 1792888200},      // repeated: the BST one
        {"Australia/Lord_Howe", {2026, 10, 4, 2, 15, 0}, 1791042300}, // skipped: 02:45 +11
        {"Australia/Lord_Howe", {2026, 4, 5, 1, 45, 0}, 1775313900},  // repeated: the +11 one
        {"Asia/Kolkata", {2026, 12, 19, 23, 59, 30.25}, 1797704970.25},
        {"Asia/Kolkata", {2026, 12, 19, 23, 59, 60}, 1797705000},
        {"America/New_York", {2028, 2, 29, 12, 0, 0}, 1835456400},
        {"America/New_York", {2026, 2, 29, 12, 0, 0}, std::nullopt},
        {"America/New_York", {2026, 4, 31, 0, 0, 0}, std::nullopt},
        {"America/New_York", {2026, 13, 1, 0, 0, 0}, std::nullopt},
        {"America/New_York", {2026, 0, 1, 0, 0, 0}, std::nullopt},
        {"America/New_York", {2026, 1, 0, 0, 0, 0}, std::nullopt},
        {"America/New_York", {2026, 1, 1, 24, 0, 0}, std::nullopt},
        {"America/New_York", {2026, 1, 1, -1, 0, 0}, std::nullopt},
        {"America/New_York", {2026, 1, 1, 0, 60, 0}, std::nullopt},
        {"America/New_York", {2026, 1, 1, 0, 0, 61}, std::nullopt},
        {"America/New_York", {2026, 1, 1, 0, 0, -0.5}, std::nullopt},
        {"America/New_York", {2026, 1, 1, 0, 0, kNaN}, std::nullopt},
        {"America/New_York", {2026, 1, 1, 0, 0, kInf}, std::nullopt},
        {"America/New_York", {999, 1, 1, 0, 0, 0}, std::nullopt},
        {"America/New_York", {4001, 1, 1, 0, 0, 0}, std::nullopt},
        {"America/New_York", {INT_MIN, INT_MIN, INT_MIN, 0, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        const Fields& f = c.local;
        SCOPED_TRACE(testing::Message() << c.zone << " " << f.year << "-" << f.month << "-" << f.day << " "
                                        << f.hour << ":" << f.minute << ":" << f.second);
        auto result = zone(c.zone).date(f.year, f.month, f.day, f.hour, f.minute, f.second);
        ASSERT_EQ(result.has_value(), c.expected.has_value());
        if (result) {
            EXPECT_EQ(*result, at(*c.expected));
        }
    }
}

TEST(TimeZone, OffsetSpansCoverTheRangeExactly) {
    // offsetSpans cuts [from, to) at each transition: the first span starts at from, each ends
    // where the next starts, and the last ends at to. A transition exactly at from opens the first
    // span with the new offset, and a range ending at a transition stays in the old one. An empty,
    // reversed or NaN range gives no spans.
    const struct {
        const char* zone;
        double from, to;
        std::vector<std::pair<double, int>> spans; // (start, offset); each ends where the next starts
    } cases[] = {
        {"America/New_York", 1767225600, 1798761600, // 2026 in UTC
         {{1767225600, -18000}, {1772953200, -14400}, {1793512800, -18000}}},
        {"Australia/Lord_Howe", 1775000000, 1792000000, {{1775000000, 39600}, {1775314800, 37800}, {1791041400, 39600}}},
        {"Europe/London", 1774746000, 1774746001, {{1774746000, 3600}}},
        {"Europe/London", 1774745999, 1774746000, {{1774745999, 0}}},
        {"Asia/Kolkata", 1797100200, 1797705000, {{1797100200, 19800}}},
        {"America/New_York", 1772953200, 1772953200, {}},
        {"America/New_York", 1793512800, 1772953200, {}},
        {"America/New_York", kNaN, 1772953200, {}},
        {"America/New_York", 1772953200, kNaN, {}},
        {"UTC", -kInf, kInf, {{-kInf, 0}}},
        {"UTC", 1e300, 2e300, {{1e300, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << " [" << c.from << ", " << c.to << ")");
        auto spans = zone(c.zone).offsetSpans(at(c.from), at(c.to));
        ASSERT_EQ(spans.size(), c.spans.size());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(spans[i].start, at(c.spans[i].first));
            EXPECT_EQ(spans[i].end, at(i + 1 < spans.size() ? c.spans[i + 1].first : c.to));
            EXPECT_EQ(spans[i].offsetSeconds, c.spans[i].second);
        }
    }
}

TEST(TimeZone, OpenEndedSpansRunOnWithoutGaps) {
    // From the autumn transition with no end, the second span starts at the next spring
    // transition, and the last span's end is the infinite end itself.
    auto spans = zone("America/New_York").offsetSpans(at(1793512800), at(kInf));
    ASSERT_GE(spans.size(), 2u);
    EXPECT_EQ(spans.front().start, at(1793512800));
    EXPECT_EQ(spans[1].start, at(1805007600)); // 2027-03-14 07:00 UTC
    for (std::size_t i = 1; i < spans.size(); ++i) EXPECT_EQ(spans[i].start, spans[i - 1].end);
    EXPECT_EQ(spans.back().end, at(kInf));
}

TEST(TimeZone, SpansAgreeWithPointLookups) {
    // Each span's offset agrees with a point lookup at its first instant and one second before its
    // end, because span.end itself belongs to the next span.
    TimeZone tz = zone("Australia/Lord_Howe");
    for (const OffsetSpan& span : tz.offsetSpans(at(1'700'000'000), at(1'900'000'000))) {
        SCOPED_TRACE(span.start.secondsSince1970());
        EXPECT_EQ(tz.offsetSeconds(span.start), span.offsetSeconds);
        EXPECT_EQ(tz.offsetSeconds(span.end - 1), span.offsetSeconds);
    }
}

TEST(TimeZone, InstantsOutsideTheCalendarNeverBreakIt) {
    TimeZone tz = zone("America/New_York");
    // These values have no calendar date: NaN, infinities, magnitudes past the int64 range (9.3e18
    // is just beyond it) and the double extremes. Fields clamp the year into 1000..4000 and
    // hourOfWeek stays in 0..167. startOfDay returns the instant unchanged and addingDays adds
    // plain days, while NaN stays NaN.
    const double odd[] = {kNaN, kInf, -kInf, 1e300, -1e300, 9.3e18, -9.3e18,
                          std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    for (double s : odd) {
        SCOPED_TRACE(s);
        LocalFields f = tz.fields(at(s));
        EXPECT_GE(f.year, 1000);
        EXPECT_LE(f.year, 4000);
        int hour = tz.hourOfWeek(at(s));
        EXPECT_GE(hour, 0);
        EXPECT_LE(hour, 167);
        (void)tz.offsetSeconds(at(s));
        Date start = tz.startOfDay(at(s));
        Date later = tz.addingDays(at(s), 3);
        if (std::isnan(s)) {
            EXPECT_TRUE(std::isnan(start.secondsSince1970()));
            EXPECT_TRUE(std::isnan(later.secondsSince1970()));
        } else {
            EXPECT_EQ(start, at(s));
            EXPECT_EQ(later, at(s) + 3 * 86'400.0);
        }
    }
    // Day counts far past the calendar fall back to whole 86,400-second days.
    const Date noon = at(1772902800);
    // The expected value is computed in double, as 86'400.0 * days, so INT_MAX and INT_MIN days do
    // not overflow an int.
    for (int days : {INT_MAX, INT_MIN, 1'000'000, -1'000'000}) {
        SCOPED_TRACE(days);
        EXPECT_EQ(tz.addingDays(noon, days), noon + 86'400.0 * days);
    }
}

} // namespace
} // namespace brimwell::platform
