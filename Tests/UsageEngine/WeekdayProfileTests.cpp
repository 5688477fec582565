#include "UsageEngine/WeekdayProfile.hpp"

#include "UsageEngine/LocalClock.hpp"

#include "EngineTestSupport.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

using namespace brimwell;
using namespace brimwell::testing;
using Q = WeekdayProfile::Quantile;

namespace {

// Levels of 24 a day spread evenly: one unit per hour at the typical quantile, half at the
// low and two at the high one.
WeekdayProfile evenProfile() {
    return WeekdayProfile{std::vector<double>(7, 24), std::vector<double>(7, 12), std::vector<double>(7, 48),
                          std::vector<double>(24, 1.0 / 24), std::vector<std::int64_t>(7, 3)};
}

// Each event's local hour decides its share of the day, also for events on an hour's boundary,
// in the millisecond before it, and around the offset changes.
TEST(WeekdayProfile, EachEventCountsInItsOwnLocalHour) {
    for (const auto& z : {newYork(), lordHowe()}) {
        std::vector<UsageEvent> events;
        std::int64_t units = 1;
        for (const Date day : {at(z, 2026, 10, 3), at(z, 2026, 10, 31)})
            for (double s = 0; s < 3 * kDay; s += 1800)
                for (double nudge : {0.0, -0.0004, -0.001, -0.0013, 0.0007})
                    events.push_back(event(day + s + nudge, units++ % 89 + 1));
        std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.ts < b.ts; });
        const Date through = at(z, 2026, 11, 5, 12);
        std::vector<double> hours(24, 0.0);
        const LocalClock clock(z);
        for (const auto& e : events) hours[static_cast<std::size_t>(clock.local(e.ts).hour)] += static_cast<double>(e.input);
        double sum = 0;
        for (double h : hours) sum += h;
        for (double& h : hours) h /= sum;
        EXPECT_EQ(WeekdayProfile::learn(events, unitWeights(), z, through, 8, 1).hourShare, hours) << z.name();
    }
}

TEST(WeekdayProfile, NoEventsGiveTheEmptyProfile) {
    WeekdayProfile p = WeekdayProfile::learn({}, unitWeights(), newYork(), at(newYork(), 2026, 6, 2), 8, 1);
    EXPECT_EQ(p, WeekdayProfile::empty());
    EXPECT_FALSE(p.isUsable());
    EXPECT_EQ(p.typicalWeekTotal(), 0);
}

TEST(WeekdayProfile, EventsOfTodayAreNotSampled) {
    auto z = kolkata();
    Date through = at(z, 2026, 6, 2, 18);
    std::vector<UsageEvent> events{event(at(z, 2026, 6, 2, 9), 5), event(at(z, 2026, 6, 2, 10), 7)};
    WeekdayProfile p = WeekdayProfile::learn(events, unitWeights(), z, through, 8, 1);
    EXPECT_EQ(p.dayLevel, std::vector<double>(7, 0));
    EXPECT_EQ(p.sampleCount, std::vector<std::int64_t>(7, 0));
    EXPECT_EQ(p.hourShare, std::vector<double>(24, 1.0 / 24));
}

TEST(WeekdayProfile, LookbackStartsAtTheFirstEventsDay) {
    for (const auto& z : {newYork(), kolkata(), lordHowe()}) {
        // Through Tuesday 2026-06-02; the first event ten days earlier (Saturday May 23).
        Date through = at(z, 2026, 6, 2, 15);
        std::vector<UsageEvent> events{event(at(z, 2026, 5, 23, 23, 50), 4), event(at(z, 2026, 6, 1, 0, 5), 6)};
        WeekdayProfile p = WeekdayProfile::learn(events, unitWeights(), z, through, 8, 0.5);
        // Sat, Sun, Mon have two samples (May 23-25 and May 30-Jun 1), the rest one.
        EXPECT_EQ(p.sampleCount, (std::vector<std::int64_t>{2, 2, 1, 1, 1, 1, 2})) << z.name();
        EXPECT_TRUE(p.isUsable());
        EXPECT_EQ(p.dayLevel[6], 1.0);   // Saturday: 0 and 2 (4 x 0.5)
        EXPECT_EQ(p.dayLevel[1], 1.5);   // Monday: 0 and 3
        EXPECT_DOUBLE_EQ(p.hourShare[23], 0.4);
        EXPECT_DOUBLE_EQ(p.hourShare[0], 0.6);
    }
}

TEST(WeekdayProfile, QuantilesOfOneWeekday) {
    auto z = newYork();
    Date through = at(z, 2026, 6, 2, 12); // Tuesday
    struct Case {
        std::vector<std::int64_t> mondays; // May 11, 18, 25, Jun 1; 0 leaves the day idle
        double low, level, high;
    };
    const Case cases[] = {
        {{0, 10, 20, 30}, 7.5, 15, 22.5},
        {{0, 0, 0, 40}, 0, 0, 10},
        {{30, 10, 20, 0}, 7.5, 15, 22.5},
    };
    for (const Case& c : cases) {
        // A Sunday event opens the look-back before the first Monday, so idle Mondays count.
        std::vector<UsageEvent> events{event(at(z, 2026, 5, 10, 12), 1)};
        for (int i = 0; i < 4; ++i)
            if (c.mondays[static_cast<std::size_t>(i)] > 0)
                events.push_back(event(at(z, 2026, 5, 11) + 7.0 * i * kDay + 10 * kHour,
                                       c.mondays[static_cast<std::size_t>(i)]));
        std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.ts < b.ts; });
        WeekdayProfile p = WeekdayProfile::learn(events, unitWeights(), z, through, 8, 1);
        EXPECT_EQ(p.sampleCount[1], 4);
        EXPECT_DOUBLE_EQ(p.dayLow[1], c.low);
        EXPECT_DOUBLE_EQ(p.dayLevel[1], c.level);
        EXPECT_DOUBLE_EQ(p.dayHigh[1], c.high);
    }
    // Two Mondays, one idle and one of 40: level 20, low 10, high 30.
    std::vector<UsageEvent> two{event(at(z, 2026, 5, 24, 12), 1), event(at(z, 2026, 6, 1, 9), 40)};
    WeekdayProfile p = WeekdayProfile::learn(two, unitWeights(), z, through, 8, 1);
    EXPECT_EQ(p.sampleCount[1], 2);
    EXPECT_EQ(p.dayLevel[1], 20);
    EXPECT_EQ(p.dayLow[1], 10);
    EXPECT_EQ(p.dayHigh[1], 30);
}

// Beirut skips midnight at its spring change (2026-03-29 00:00 -> 01:00). Every day after it
// must still be sampled with its own use, not read as idle.
TEST(WeekdayProfile, ASkippedMidnightKeepsDaysApart) {
    auto beirut = zone("Asia/Beirut");
    std::vector<UsageEvent> events;
    for (int d = 0; d < 14; ++d) events.push_back(event(at(beirut, 2026, 3, 22) + d * kDay + 12 * kHour, 10));
    WeekdayProfile p = WeekdayProfile::learn(events, unitWeights(), beirut, at(beirut, 2026, 4, 5, 8), 8, 1);
    EXPECT_EQ(p.sampleCount, std::vector<std::int64_t>(7, 2));
    EXPECT_EQ(p.dayLow, std::vector<double>(7, 10));
    EXPECT_EQ(p.dayLevel, std::vector<double>(7, 10));
}

TEST(WeekdayProfile, DaySharePartCoversPartialHours) {
    auto z = kolkata();
    WeekdayProfile p = evenProfile();
    for (std::size_t h = 0; h < 24; ++h) p.hourShare[h] = static_cast<double>(h) / 276.0;
    Date t = at(z, 2026, 5, 4, 10, 30);
    EXPECT_DOUBLE_EQ(p.daySharePart(t, t + 0.75 * kHour, z), 0.5 * 10 / 276 + 0.25 * 11 / 276);
    EXPECT_EQ(p.daySharePart(t, t, z), 0);
    EXPECT_EQ(p.daySharePart(t, t - 1, z), 0);
}

TEST(WeekdayProfile, ExpectedBurnOfWholeDays) {
    WeekdayProfile p = evenProfile();
    p.dayLevel = {10, 20, 30, 40, 50, 60, 70};
    struct Case {
        platform::TimeZone zone;
        int y, m, d;
        double expected; // the day's level times the wall-clock hours it really has / 24
    };
    const Case cases[] = {
        {kolkata(), 2026, 5, 4, 20},               // an ordinary Monday
        {newYork(), 2026, 3, 8, 10 * 23.0 / 24},   // Sunday without 2:00-3:00
        {newYork(), 2026, 11, 1, 10 * 25.0 / 24},  // Sunday with 1:00-2:00 twice
        {lordHowe(), 2026, 10, 4, 10 * 23.5 / 24}, // half of hour 2 skipped
        {lordHowe(), 2026, 4, 5, 10 * 24.5 / 24},  // half of hour 1 repeated
    };
    for (const Case& c : cases) {
        Date start = at(c.zone, c.y, c.m, c.d);
        Date end = at(c.zone, c.y, c.m, c.d + 1);
        EXPECT_NEAR(p.expectedBurn(start, end, Q::typical, c.zone), c.expected, 1e-12) << c.zone.name();
    }
    auto z = newYork();
    Date monday = at(z, 2026, 5, 4, 18);
    // Monday 18:00 to Tuesday 06:00: 6 hours of each day.
    EXPECT_DOUBLE_EQ(p.expectedBurn(monday, monday + 12 * kHour, Q::typical, z), 20 * 0.25 + 30 * 0.25);
    EXPECT_DOUBLE_EQ(p.expectedBurn(monday, monday + 12 * kHour, Q::high, z), 48 * 0.5);
    EXPECT_EQ(p.expectedBurn(monday, monday, Q::typical, z), 0);
}

TEST(WeekdayProfile, CumulativeSteps) {
    auto z = lordHowe();
    WeekdayProfile p = evenProfile();
    Date t = at(z, 2026, 5, 4, 10);
    auto curve = p.cumulative(t, t + 2.5 * kHour, Q::typical, z);
    ASSERT_EQ(curve.size(), 4u);
    const double times[] = {0, 1, 2, 2.5};
    const double values[] = {0, 1, 2, 2.5};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(curve[i].t, t + times[i] * kHour);
        EXPECT_NEAR(curve[i].used, values[i], 1e-12);
    }
    EXPECT_EQ(p.cumulative(t, t, Q::low, z), (std::vector<SeriesPoint>{{t, 0}}));
    EXPECT_EQ(p.cumulative(t, t - kHour, Q::low, z).size(), 1u);
    auto far = p.cumulative(t, Date::since1970(1e300), Q::low, z);
    EXPECT_LE(far.size(), 9'601u);
}

TEST(WeekdayProfile, KeyedFormRoundTrips) {
    WeekdayProfile p = evenProfile();
    p.dayLow[3] = 1.25;
    nlohmann::json j = p;
    EXPECT_EQ(j.at("sampleCount").size(), 7u);
    EXPECT_EQ(j.get<WeekdayProfile>(), p);
    j.erase("hourShare");
    EXPECT_THROW(j.get<WeekdayProfile>(), nlohmann::json::exception);
}

} // namespace
