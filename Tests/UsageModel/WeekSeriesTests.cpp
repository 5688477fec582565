/*
 * Checks WeekSeries's mapping of a date to a chart position, its ghost forecast scaled by a
 * factor, the time that ghost first reaches the limit, and equality across nested fields. The
 * helper builds a one-week window with now at the midpoint and the forecast's last point as the
 * cone's likely end.
 */
#include "UsageModel/WeekSeries.hpp"

#include <gtest/gtest.h>

namespace brimwell {
namespace {

const Date start = Date::since1970(1'765'000'000);
const Date end = start + 604'800;

WeekSeries series(std::vector<SeriesPoint> forecast, double usedNow = 0.5, std::optional<double> limit = 1.0) {
    WeekSeries s;
    s.windowStart = start;
    s.windowEnd = end;
    s.now = start + 302'400;
    s.usedNow = usedNow;
    s.forecastLikely = std::move(forecast);
    if (!s.forecastLikely.empty()) s.coneLikelyEnd = s.forecastLikely.back();
    s.limitLevel = limit;
    // The scale follows the limit: capFraction when a limit is given, typicalWeeks otherwise.
    s.scale = limit ? SeriesScale::capFraction : SeriesScale::typicalWeeks;
    return s;
}

// x is (date - windowStart) / (windowEnd - windowStart), clamped to [0, 1]; 302400 of 604800
// seconds gives 0.5.
TEST(WeekSeries, ChartPosition) {
    const auto s = series({});
    const struct {
        const char* name;
        Date date;
        double expected;
    } rows[] = {
        {"before", start - 1, 0}, {"start", start, 0},  {"halfway", start + 302'400, 0.5},
        {"end", end, 1},          {"after", end + 1, 1},
    };
    for (const auto& r : rows) EXPECT_DOUBLE_EQ(s.x(r.date), r.expected) << r.name;

    // A window of zero or negative length gives 0 instead of dividing by zero or flipping sign.
    auto empty = s;
    empty.windowEnd = start;
    EXPECT_EQ(empty.x(end), 0);
    auto reversed = s;
    reversed.windowEnd = start - 10;
    EXPECT_EQ(reversed.x(start - 20), 0);
}

// The ghost keeps each point's time and moves its value to usedNow + factor * (used - usedNow).
// With usedNow 0.5 and factor 0.5, the 1.3 point becomes 0.5 + 0.5 * 0.8 = 0.9; factor 1 returns
// the forecast and factor 0 flattens it at usedNow.
TEST(WeekSeries, GhostScalesTheRestOfTheWeek) {
    const auto s = series({{start + 302'400, 0.5}, {start + 306'000, 0.7}, {end, 1.3}});
    EXPECT_EQ(s.ghost(1), s.forecastLikely);
    for (const auto& p : s.ghost(0)) EXPECT_EQ(p.used, 0.5);
    const auto half = s.ghost(0.5);
    ASSERT_EQ(half.size(), 3u);
    EXPECT_EQ(half[1].t, s.forecastLikely[1].t);
    EXPECT_DOUBLE_EQ(half[2].used, 0.9);
    // ghostLanding matches the ghost's last value, and projectedLanding the forecast's last value.
    EXPECT_EQ(s.ghostLanding(0), 0.5);
    EXPECT_DOUBLE_EQ(s.ghostLanding(0.5), 0.9);
    EXPECT_TRUE(series({}).ghost(2).empty());
    EXPECT_DOUBLE_EQ(s.projectedLanding(), 1.3);
    EXPECT_TRUE(s.isCalibrated());
}

// ghostCrossing walks consecutive ghost points and interpolates linearly inside the first segment
// that reaches the limit. A segment from 0.8 to 1.2 meets 1.0 at 0.2 / 0.4 = 0.5 of its 3600
// seconds, which is a + 1800.
TEST(WeekSeries, GhostCrossing) {
    const Date a = start + 302'400;
    const Date b = a + 3600;
    const struct {
        const char* name;
        WeekSeries s;
        double factor;
        std::optional<Date> expected;
    } rows[] = {
        {"no limit", series({{a, 0.8}, {b, 1.2}}, 0.5, std::nullopt), 1, std::nullopt},
        {"empty forecast", series({}), 1, std::nullopt},
        {"never reaches", series({{a, 0.5}, {b, 0.9}}), 1, std::nullopt},
        {"first point already there", series({{a, 1.0}, {b, 1.2}}), 1, a},
        {"halfway between 0.8 and 1.2", series({{a, 0.8}, {b, 1.2}}), 1, a + 1800},
        // Ghost values 0.5 and 1.3: the limit lies 0.5 / 0.8 of the way along.
        {"factor lifts it over", series({{a, 0.5}, {b, 0.9}}), 2, a + 2250},
        {"factor keeps it under", series({{a, 0.8}, {b, 1.2}}), 0.5, std::nullopt},
        // A rise of no more than 1e-12 is no slope to interpolate on.
        {"flat step at the limit", series({{a, 1.0 - 1e-13}, {b, 1.0}}, 0.0), 1, b},
        {"limit on a later segment", series({{a, 0.6}, {b, 0.8}, {b + 3600, 1.2}}), 1, b + 1800},
    };
    for (const auto& r : rows) {
        const auto got = r.s.ghostCrossing(r.factor);
        ASSERT_EQ(got.has_value(), r.expected.has_value()) << r.name;
        if (got) {
            // Times are compared within a microsecond because interpolated times come from
            // floating-point division.
            EXPECT_NEAR(got->secondsSince1970(), r.expected->secondsSince1970(), 1e-6) << r.name;
        }
    }
}

// Equality reaches into whatIf's presence, each session's capBasis and the norm's coneLow.
TEST(WeekSeries, EqualityCoversNestedFields) {
    auto base = series({{start, 0}});
    base.sessions = {{start, start + 18'000, 0.5, 0.1, {}, false, SessionCapBasis::learnedScale}};
    auto other = base;
    EXPECT_EQ(base, other);
    other.whatIf = WhatIfSpace{};
    EXPECT_NE(base, other);
    other = base;
    other.sessions[0].capBasis = SessionCapBasis::liveGauge;
    EXPECT_NE(base, other);
    other = base;
    other.norm.coneLow = 0.75;
    EXPECT_NE(base, other);
}

} // namespace
} // namespace brimwell
