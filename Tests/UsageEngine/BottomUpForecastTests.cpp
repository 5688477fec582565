#include "UsageEngine/BottomUpForecast.hpp"

#include "EngineTestSupport.hpp"

using namespace brimwell;
using namespace brimwell::testing;

namespace {

// Every day 24 units typical (one an hour), 12 low, 48 high, in fractions of 1/240 so a
// day is 0.1 of the cap at the typical pace.
WeekdayProfile evenProfile(std::int64_t samples = 3) {
    double u = 1.0 / 240;
    return WeekdayProfile{std::vector<double>(7, 24 * u), std::vector<double>(7, 12 * u),
                          std::vector<double>(7, 48 * u), std::vector<double>(24, 1.0 / 24),
                          std::vector<std::int64_t>(7, samples)};
}

// A profile that knows no day's level (nothing sampled) but that the days are spent from
// 09:00 to 18:00.
WeekdayProfile workingHoursOnly() {
    WeekdayProfile days = evenProfile(0);
    days.dayLevel = days.dayLow = days.dayHigh = std::vector<double>(7, 0.0);
    days.hourShare.assign(24, 0.0);
    for (int h = 9; h < 18; ++h) days.hourShare[static_cast<std::size_t>(h)] = 1.0 / 9;
    return days;
}

struct Window {
    platform::TimeZone zone = lordHowe();
    Date start = at(lordHowe(), 2026, 5, 3, 8);
    Date end = start + 7 * kDay;
};

TEST(BottomUpForecast, NoForecastWithoutAFuture) {
    Window w;
    auto p = evenProfile();
    EXPECT_FALSE(BottomUpForecast::make(p, 0.1, w.start, w.end, w.end, w.zone, 1, std::nullopt));
    EXPECT_FALSE(BottomUpForecast::make(p, 0.1, w.start, w.end, w.end + 1, w.zone, 1, std::nullopt));
    EXPECT_FALSE(BottomUpForecast::make(p, 0.1, w.end, w.end, w.start, w.zone, 1, std::nullopt));
}

TEST(BottomUpForecast, PaceScalesTheRestOfTheWindow) {
    Window w;
    auto p = evenProfile();
    struct Case {
        double elapsedDays;  // now - start
        double used;         // used so far; expected so far is 0.1 a day
        double recency;
        double intensity, k;
    };
    const Case cases[] = {
        {0, 0.3, 1, 1, 1},          // nothing expected yet: intensity 1
        {3.5, 0.7, 1, 2, 1.5},      // twice the pace, half-way
        {5.25, 0, 1, 0, 0.25},      // idle at three quarters
        {5.25, 0, 2, 0, 0},         // k would be -0.5: flat
        {3.5, 0.35, 1, 1, 1},
    };
    for (const Case& c : cases) {
        Date now = w.start + c.elapsedDays * kDay;
        auto f = BottomUpForecast::make(p, c.used, w.start, w.end, now, w.zone, c.recency, std::nullopt);
        ASSERT_TRUE(f);
        EXPECT_NEAR(f->intensity, c.intensity, 1e-9) << c.elapsedDays;
        double rest = p.expectedBurn(now, w.end, WeekdayProfile::Quantile::typical, w.zone);
        EXPECT_NEAR(f->landing(), c.used + c.k * rest, 1e-9) << c.elapsedDays;
        EXPECT_NEAR(f->high.back().used, c.used + c.k * 2 * rest, 1e-9);
        EXPECT_NEAR(f->low.back().used, c.used + c.k * 0.5 * rest, 1e-9);
        ASSERT_FALSE(f->curve.empty());
        EXPECT_EQ(f->curve.front(), (SeriesPoint{now, c.used}));
        EXPECT_EQ(f->curve.back().t, w.end);
        for (std::size_t i = 1; i < f->curve.size(); ++i) EXPECT_GE(f->curve[i].used, f->curve[i - 1].used);
        EXPECT_TRUE(f->isMeaningful);
        EXPECT_NEAR(f->typicalWeekTotal, 0.7, 1e-12);
    }
    auto thin = BottomUpForecast::make(evenProfile(1), 0, w.start, w.end, w.start, w.zone, 1, std::nullopt);
    ASSERT_TRUE(thin);
    EXPECT_FALSE(thin->isMeaningful);
}

TEST(BottomUpForecast, DaysNothingWasLearnedAboutFollowThePaceSoFar) {
    // Sunday 8 AM to Sunday 8 AM; now is Thursday noon, 100 hours in, with half the cap used.
    Window w;
    const Date now = w.start + 100 * kHour;
    const double pace = 0.5 / (100 * kHour);
    const double rest = w.end - now; // 68 hours
    // Only Monday to Wednesday were ever seen (a few days of logs).
    WeekdayProfile seen = evenProfile(0);
    for (std::size_t d : {1, 2, 3}) seen.sampleCount[d] = 1;
    // The same, with the days left seen idle over three weeks.
    WeekdayProfile idle = seen;
    for (std::size_t d : {0, 4, 5, 6}) {
        idle.sampleCount[d] = 3;
        idle.dayLevel[d] = idle.dayLow[d] = idle.dayHigh[d] = 0;
    }
    seen.dayLevel = seen.dayLow = seen.dayHigh = idle.dayLevel;
    // A first week: the reset's weekday seen too (the week began on it), at 0.3 a day, so
    // the window has run at the profile's pace so far (0.2 + 0.3 = 0.5). Thursday noon to
    // Saturday's end follows the pace, Sunday's last 8 hours the profile.
    WeekdayProfile firstWeek = seen;
    firstWeek.sampleCount[0] = 1;
    firstWeek.dayLevel[0] = firstWeek.dayLow[0] = firstWeek.dayHigh[0] = 0.3;
    const double unseen = 60 * kHour, sundayMorning = 0.3 * 8 / 24;
    // Eight idle weeks: every weekday seen, the typical week holds nothing.
    WeekdayProfile nothing = evenProfile(8);
    nothing.dayLevel = nothing.dayLow = nothing.dayHigh = std::vector<double>(7, 0.0);
    struct Case {
        const char* name;
        WeekdayProfile profile;
        double likely, high, low;
    } cases[] = {
        {"nothing learned about the days left", seen, 0.5 + pace * rest, 0.5 + 1.1 * pace * rest,
         0.5 + 0.74 * pace * rest},
        {"the days left learned idle", idle, 0.5, 0.5, 0.5},
        {"only the reset's day learned", firstWeek, 0.5 + pace * unseen + sundayMorning,
         0.5 + 1.1 * pace * unseen + sundayMorning, 0.5 + 0.74 * pace * unseen + sundayMorning},
        {"a typical week of nothing", nothing, 0.5 + pace * rest, 0.5 + 1.1 * pace * rest, 0.5 + 0.74 * pace * rest},
    };
    for (const auto& c : cases) {
        const auto f = BottomUpForecast::make(c.profile, 0.5, w.start, w.end, now, w.zone, 1, std::nullopt);
        ASSERT_TRUE(f) << c.name;
        EXPECT_NEAR(f->landing(), c.likely, 1e-9) << c.name;
        EXPECT_NEAR(f->high.back().used, c.high, 1e-9) << c.name;
        EXPECT_NEAR(f->low.back().used, c.low, 1e-9) << c.name;
        // Ten hours on, all on a day that follows the pace (or stays idle).
        EXPECT_NEAR(BottomUpForecast::value(f->curve, now + 10 * kHour, 0), 0.5 + pace * 10 * kHour * (c.likely > 0.5),
                    1e-9)
            << c.name;
        EXPECT_EQ(f->curve.front(), (SeriesPoint{now, 0.5})) << c.name;
    }
}

// Hours of the day: where the profile learned that the days are spent from 09:00 to 18:00,
// the pace so far is the share used per such working day, and the nights ahead add nothing.
TEST(BottomUpForecast, ThePaceSoFarFollowsTheHoursOfTheDay) {
    Window w; // Sunday 08:00 to Sunday 08:00
    const WeekdayProfile days = workingHoursOnly();
    // Thursday 18:00: the working days of Sunday to Thursday are behind, 0.1 each.
    const Date now = w.start + 4 * kDay + 10 * kHour;
    const auto f = BottomUpForecast::make(days, 0.5, w.start, w.end, now, w.zone, 1, std::nullopt);
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->landing(), 0.7, 1e-9); // Friday and Saturday
    EXPECT_NEAR(BottomUpForecast::value(f->curve, now + 15 * kHour, 0), 0.5, 1e-9); // Friday 09:00
    EXPECT_NEAR(BottomUpForecast::value(f->curve, now + 24 * kHour, 0), 0.6, 1e-9); // Friday 18:00
}

// The window's first turn came a day after it began: the hours before that turn saw no use
// and are no part of the pace. A first turn at or before the window's start changes nothing,
// nor does it where the profile learned every day ahead.
TEST(BottomUpForecast, ThePaceSoFarCountsFromTheWindowsFirstTurn) {
    Window w; // Sunday 08:00 to Sunday 08:00
    const WeekdayProfile days = workingHoursOnly();
    // Thursday 18:00, 0.4 used.
    const Date now = w.start + 4 * kDay + 10 * kHour;
    const Date monday9 = w.start + kDay + kHour;
    struct Case {
        const char* name;
        std::optional<Date> firstTurn;
        double landing;
    } cases[] = {
        {"no first turn known: Sunday to Thursday, 0.08 a day", std::nullopt, 0.56},
        {"first turn Monday 09:00: Monday to Thursday, 0.1 a day", monday9, 0.6},
        {"first turn at the window's start", w.start, 0.56},
        {"first turn before the window", w.start - kDay, 0.56},
        {"first turn Thursday 17:00: counted against a day", now - kHour, 0.4 + 2 * 0.4},
    };
    for (const Case& c : cases) {
        const auto f = BottomUpForecast::make(days, 0.4, w.start, w.end, now, w.zone, 1, std::nullopt, c.firstTurn);
        ASSERT_TRUE(f) << c.name;
        EXPECT_NEAR(f->landing(), c.landing, 1e-9) << c.name;
    }
    const auto learned = BottomUpForecast::make(evenProfile(), 0.4, w.start, w.end, now, w.zone, 1, std::nullopt);
    EXPECT_EQ(BottomUpForecast::make(evenProfile(), 0.4, w.start, w.end, now, w.zone, 1, std::nullopt, monday9), learned);
}

// A window at its limit stays there: every path holds usedNow at its own times.
TEST(BottomUpForecast, HoldAtUsed) {
    Window w;
    auto f = BottomUpForecast::make(evenProfile(), 1.0, w.start, w.end, w.start + 4 * kDay, w.zone, 1, std::nullopt);
    ASSERT_TRUE(f);
    const auto times = f->curve;
    f->holdAtUsed();
    EXPECT_EQ(f->landing(), 1.0);
    ASSERT_EQ(f->curve.size(), times.size());
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_EQ(f->curve[i], (SeriesPoint{times[i].t, 1.0}));
    for (const auto* path : {&f->high, &f->low})
        for (const auto& p : *path) EXPECT_EQ(p.used, 1.0);
    EXPECT_EQ(f->crossing(1.0, f->now, 1), f->now);
}

TEST(BottomUpForecast, SessionCapCostLimitsTheRise) {
    Window w;
    WeekdayProfile busy = evenProfile();
    busy.dayLevel = std::vector<double>(7, 10.0);
    busy.dayHigh = std::vector<double>(7, 20.0);
    auto f = BottomUpForecast::make(busy, 0.2, w.start, w.end, w.start, w.zone, 1, 0.1);
    ASSERT_TRUE(f);
    EXPECT_NEAR(BottomUpForecast::value(f->curve, w.start + 10 * kHour, 0), 0.2 + 0.2, 1e-12);
    EXPECT_NEAR(BottomUpForecast::value(f->high, w.start + 10 * kHour, 0), 0.2 + 0.2, 1e-12);
}

TEST(BottomUpForecast, ValueOfACurve) {
    Date t = Date::since1970(1'780'000'000);
    std::vector<SeriesPoint> curve{{t, 0}, {t + kHour, 0.5}, {t + 2 * kHour, 0.5}};
    struct Case {
        double at;
        double value;
    };
    const Case cases[] = {{-kHour, 0}, {0, 0}, {0.5 * kHour, 0.25}, {1.5 * kHour, 0.5}, {3 * kHour, 0.5}};
    for (const Case& c : cases) EXPECT_EQ(BottomUpForecast::value(curve, t + c.at, 9), c.value);
    EXPECT_EQ(BottomUpForecast::value({}, t, 9), 9);
    std::vector<SeriesPoint> doubled{{t, 0}, {t + kHour, 0.2}, {t + kHour, 0.7}, {t + 2 * kHour, 0.8}};
    EXPECT_EQ(BottomUpForecast::value(doubled, t + kHour, 9), 0.2);
}

TEST(BottomUpForecast, Crossing) {
    Date t = Date::since1970(1'780'000'000);
    BottomUpForecast f;
    f.usedNow = 0.4;
    f.now = t;
    f.curve = {{t, 0.4}, {t + kHour, 0.6}, {t + 2 * kHour, 0.8}};
    // kFactor 2: scaled values 0.4, 0.8, 1.2; the level is reached where the curve is at 0.7.
    auto doubled = f.crossing(1.0, t, 2.0);
    ASSERT_TRUE(doubled);
    EXPECT_NEAR(*doubled - t, 1.5 * kHour, 1e-6);
    EXPECT_FALSE(f.crossing(1.0, t, 1.0));
    // The first walked point already at the level gives its own time.
    EXPECT_EQ(f.crossing(0.5, t + 0.5 * kHour, 1.0), t + kHour);
    EXPECT_EQ(f.crossing(0.3, t, 1.0), t);
    // Points before `after` are skipped and never anchor the interpolation.
    EXPECT_EQ(f.crossing(0.7, t + 1, 1.0), t + 1.5 * kHour);
    f.curve.clear();
    EXPECT_FALSE(f.crossing(0.1, t, 1.0));
    EXPECT_EQ(f.landing(), 0.4);
    EXPECT_EQ(f.projected(t + kHour, 3.0), 0.4);
}

TEST(BottomUpForecast, ProjectedScalesTheRise) {
    Date t = Date::since1970(1'780'000'000);
    BottomUpForecast f;
    f.usedNow = 0.4;
    f.curve = {{t, 0.4}, {t + kHour, 0.6}};
    f.high = {{t, 0.4}, {t + kHour, 0.9}};
    f.low = {{t, 0.4}, {t + kHour, 0.5}};
    EXPECT_NEAR(f.projected(t + kHour, 2.0), 0.8, 1e-12);
    EXPECT_NEAR(f.projectedHigh(t + 0.5 * kHour), 0.65, 1e-12);
    EXPECT_NEAR(f.projectedLow(t + 2 * kHour), 0.5, 1e-12);
}

} // namespace
