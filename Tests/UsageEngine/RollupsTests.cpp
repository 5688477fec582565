/*
 * Tests the Rollups summaries built from usage events: cumulative hourly curves, shares by effort
 * and model class, weighted totals, per-day calendar cells with heat levels, and trailing weekly
 * windows. Each test builds events with the shared event() helper and unitWeights(), calls one
 * static Rollups function and compares the whole result. Most ranges are half-open [from, to), so
 * an event stamped exactly at `to` is left out, and several cases check that edge on purpose. The
 * calendar tests also compare against the zone's own startOfDay, so day grouping has to hold
 * across offset changes.
 */
#include "UsageEngine/Rollups.hpp"

#include "EngineTestSupport.hpp"

using namespace brimwell;
using namespace brimwell::testing;

namespace {

const Date T0 = Date::since1970(1'780'000'000);

TEST(Rollups, HourlyCumulativeSteps) {
    std::vector<UsageEvent> events{event(T0 + 0.5 * kHour, 10), event(T0 + 1.5 * kHour, 5),
                                   event(T0 + 2.5 * kHour, 100), event(T0 - 1, 1000)};
    // Points fall at `from`, at each whole hour after it, and last at `to`, and each holds the
    // running total of events before it. With 2.0 as the fifth argument the expected values
    // double: the 10 units before T0 + 1h give 20, and 5 more give 30. The event at T0 - 1 lies
    // before `from` and is never counted.
    auto curve = Rollups::hourlyCumulative(events, unitWeights(), T0, T0 + 2.5 * kHour, 2.0, std::nullopt);
    const std::vector<SeriesPoint> expected{
        {T0, 0}, {T0 + kHour, 20}, {T0 + 2 * kHour, 30}, {T0 + 2.5 * kHour, 30}};
    EXPECT_EQ(curve, expected); // the event at the last point's time is not in it
    EXPECT_EQ(Rollups::hourlyCumulative(events, unitWeights(), T0, T0, 1, std::nullopt),
              (std::vector<SeriesPoint>{{T0, 0}}));
    // A `to` before `from` is not an error: the curve still has exactly one point.
    EXPECT_EQ(Rollups::hourlyCumulative(events, unitWeights(), T0, T0 - kHour, 1, std::nullopt).size(), 1u);
}

TEST(Rollups, HourlyCumulativeKeepsOneBucket) {
    std::vector<UsageEvent> events{event(T0 + 10, 7, ModelClass::opus), event(T0 + 20, 3, ModelClass::haiku),
                                   event(T0 + 30, 5, ModelClass::sonnet)};
    // Passing a bucket keeps only that bucket's events, so the point at T0 + kHour shows just the
    // sonnet event's 5.
    auto curve = Rollups::hourlyCumulative(events, unitWeights(), T0, T0 + kHour, 1, ModelBucket::sonnet);
    ASSERT_EQ(curve.size(), 2u);
    EXPECT_EQ(curve[1].used, 5);
}

TEST(Rollups, HourlyCumulativeOfAnEndlessSpanIsBounded) {
    std::vector<UsageEvent> events{event(T0 + 10, 7)};
    // An end far past any real date must not produce one point per hour. The point count stays
    // capped, while the last point still sits at `to` and includes the event.
    auto curve = Rollups::hourlyCumulative(events, unitWeights(), T0, Date::since1970(1e30), 1, std::nullopt);
    EXPECT_LE(curve.size(), 9'601u);
    EXPECT_EQ(curve.back().t, Date::since1970(1e30));
    EXPECT_EQ(curve.back().used, 7);
}

TEST(Rollups, ByEffort) {
    using E = EffortLevel;
    struct Case {
        std::vector<UsageEvent> events;
        std::map<EffortLevel, double> mix;
        std::optional<EffortLevel> dominant;
    };
    // Events without an effort level are left out of both the shares and their denominator. In the
    // third case the 100 plain units are ignored, so low has 3 of 4 units (0.75) and max has 1 of
    // 4 (0.25). When shares are equal, medium wins over high. An event of zero units yields no
    // share at all.
    const Case cases[] = {
        {{event(T0, 5), event(T0 + 1, 6)}, {}, std::nullopt},
        {{event(T0, 5, ModelClass::sonnet, E::high), event(T0 + 1, 5, ModelClass::opus, E::medium)},
         {{E::medium, 0.5}, {E::high, 0.5}},
         E::medium},
        {{event(T0, 1, ModelClass::sonnet, E::max), event(T0 + 1, 3, ModelClass::opus, E::low), event(T0 + 2, 100)},
         {{E::low, 0.75}, {E::max, 0.25}},
         E::low},
        {{event(T0, 0, ModelClass::sonnet, E::max)}, {}, std::nullopt},
        // Only [from, to): the event at `to` is left out.
        {{event(T0 + kHour, 9, ModelClass::sonnet, E::xhigh)}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        auto mix = Rollups::byEffort(c.events, unitWeights(), T0, T0 + kHour);
        EXPECT_EQ(mix.mix, c.mix);
        EXPECT_EQ(mix.dominant, c.dominant);
    }
}

TEST(Rollups, ByModelClassAndWeightedUsage) {
    std::vector<UsageEvent> events{event(T0, 4, ModelClass::opus), event(T0 + 1, 6, ModelClass::fable),
                                   event(T0 + 2, 10, ModelClass::sonnet), event(T0 + 3, 1, ModelClass::haiku),
                                   event(T0 + kHour, 1000, ModelClass::opus)};
    auto weights = unitWeights();
    Date to = T0 + kHour;
    EXPECT_EQ(Rollups::byModelClass(events, weights, T0, to).byClass,
              (std::map<ModelClass, double>{{ModelClass::opus, 4}, {ModelClass::fable, 6}, {ModelClass::sonnet, 10},
                                            {ModelClass::haiku, 1}}));
    EXPECT_TRUE(Rollups::byModelClass(events, weights, to + 1, to + 2).byClass.empty());

    struct Case {
        OpusOnly opus;
        std::optional<ModelBucket> bucket;
        double total;
    };
    // OpusOnly::yes counts the fable event together with the opus one (4 + 6 = 10), and the
    // opusClass bucket gives the same total. The other bucket holds only haiku's 1, and
    // OpusOnly::yes combined with the sonnet bucket leaves nothing.
    const Case cases[] = {
        {OpusOnly::no, std::nullopt, 21},
        {OpusOnly::yes, std::nullopt, 10},
        {OpusOnly::no, ModelBucket::opusClass, 10},
        {OpusOnly::no, ModelBucket::other, 1},
        {OpusOnly::yes, ModelBucket::sonnet, 0},
        {OpusOnly::yes, ModelBucket::opusClass, 10},
    };
    for (const Case& c : cases) EXPECT_EQ(Rollups::weightedUsage(events, weights, T0, to, c.opus, c.bucket), c.total);
    // Only the fable event at T0 + 1 counts, because the sonnet event at T0 + 2 sits on the open
    // end.
    EXPECT_EQ(Rollups::weightedUsage(events, weights, T0 + 1, T0 + 2, OpusOnly::no, std::nullopt), 6);
}

TEST(Rollups, DailyCalendarLevels) {
    auto ny = newYork();
    struct Case {
        std::vector<std::int64_t> totals;
        std::vector<std::int64_t> levels;
    };
    // With a busiest day of 100, these cases pin the level edges: 70 is level 4, 50 and 40 are
    // level 3, 39 and 15 are level 2, and 14 and 10 are level 1. Days of 0 are level 0 even when
    // every day is 0, and a lone nonzero day is the peak at level 4.
    const Case cases[] = {
        {{100, 50, 10, 70}, {4, 3, 1, 4}},
        {{100, 40, 39, 15, 14}, {4, 3, 2, 2, 1}},
        {{0, 0}, {0, 0}},
        {{0, 5}, {0, 4}},
    };
    for (const Case& c : cases) {
        std::vector<UsageEvent> events;
        for (std::size_t i = 0; i < c.totals.size(); ++i)
            events.push_back(event(at(ny, 2026, 6, 1 + static_cast<int>(i), 12), c.totals[i]));
        auto cells = Rollups::dailyCalendar(events, unitWeights(), ny);
        ASSERT_EQ(cells.size(), c.totals.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i].level, c.levels[i]) << i;
            EXPECT_EQ(cells[i].weighted, static_cast<double>(c.totals[i]));
            EXPECT_EQ(cells[i].day, at(ny, 2026, 6, 1 + static_cast<int>(i)));
        }
    }
    EXPECT_TRUE(Rollups::dailyCalendar({}, unitWeights(), ny).empty());
}

TEST(Rollups, DailyCalendarPlacesEventsOnLocalDays) {
    for (const auto& z : {newYork(), kolkata(), lordHowe()}) {
        // The events are listed out of order and sit minutes from local midnight, so a wrong
        // offset would move one onto a neighbouring day. The two events on 4 October add up to 9.
        std::vector<UsageEvent> events{event(at(z, 2026, 11, 1, 0, 10), 2), event(at(z, 2026, 10, 31, 23, 30), 3),
                                       event(at(z, 2026, 10, 4, 23, 59), 4), event(at(z, 2026, 10, 4, 0, 1), 5)};
        auto cells = Rollups::dailyCalendar(events, unitWeights(), z);
        ASSERT_EQ(cells.size(), 3u) << z.name();
        EXPECT_EQ(cells[0].day, at(z, 2026, 10, 4));
        EXPECT_EQ(cells[0].weighted, 9);
        EXPECT_EQ(cells[1].day, at(z, 2026, 10, 31));
        EXPECT_EQ(cells[1].weighted, 3);
        EXPECT_EQ(cells[2].day, at(z, 2026, 11, 1));
        EXPECT_EQ(cells[2].weighted, 2);
    }
}

// The calendar walks days by their bounds instead of asking the zone per event; it must
// group exactly as the zone's own start of day does, across every change of a year,
// including Beirut's autumn change that falls back from midnight into the day before.
TEST(Rollups, DailyCalendarMatchesTheZonesDays) {
    for (const auto& z : {newYork(), kolkata(), lordHowe(), zone("Asia/Beirut")}) {
        std::vector<UsageEvent> events;
        Date start = at(z, 2026, 1, 1);
        // An event every 1234.5 s for a whole year gives many events per day and puts some near
        // every offset change. Units cycle from 1 to 7.
        for (double s = 0; s < 366 * kDay; s += 1234.5) events.push_back(event(start + s, 1 + (events.size() % 7)));
        std::map<double, double> expected;
        // The map sums the expected totals by the zone's own start of day and keeps them in
        // ascending order, which is the order the cells must come in.
        for (const auto& e : events) expected[z.startOfDay(e.ts).secondsSince1970()] += static_cast<double>(e.input);
        auto cells = Rollups::dailyCalendar(events, unitWeights(), z);
        ASSERT_EQ(cells.size(), expected.size()) << z.name();
        std::size_t i = 0;
        for (const auto& [day, total] : expected) {
            EXPECT_EQ(cells[i].day.secondsSince1970(), day) << z.name() << " " << i;
            EXPECT_EQ(cells[i].weighted, total) << z.name() << " " << i;
            ++i;
        }
    }
}

TEST(Rollups, TrailingWeekly) {
    Date now = T0;
    std::vector<UsageEvent> events{event(now - 7 * kDay, 1, ModelClass::opus), event(now - 1, 2, ModelClass::sonnet),
                                   event(now, 4, ModelClass::opus), event(now + kDay, 8, ModelClass::fable)};
    auto weights = unitWeights();
    // The plain window is [now - 7d, now). It takes the events at now - 7d and now - 1 (1 + 2 = 3)
    // but not the one at now.
    auto plain = Rollups::trailingWeekly(events, weights, now, WindowKind::weeklyAll, std::nullopt);
    EXPECT_EQ(plain, (Rollup{WindowKind::weeklyAll, 3, now - 7 * kDay, now, std::nullopt}));
    Date reset = now + 2 * kDay;
    // Given a reset, the window becomes [reset - 7d, reset), which is [now - 5d, now + 2d). With
    // weeklyOpus the sonnet event drops out, leaving opus 4 plus fable 8 for 12, and the reset is
    // carried as the last field.
    auto opus = Rollups::trailingWeekly(events, weights, now, WindowKind::weeklyOpus, reset);
    EXPECT_EQ(opus, (Rollup{WindowKind::weeklyOpus, 12, reset - 7 * kDay, reset, reset}));
}

} // namespace
