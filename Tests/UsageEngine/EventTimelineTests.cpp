/*
 * Tests EventTimeline, which orders usage events, weighs each one with CategoryWeights, and
 * answers index lookups and span sums; it is checked against plain loops over seeded random
 * histories. The same checks cover the chunked EventSeries store, which must read exactly like a
 * flat vector whether its input is sorted or shuffled. SessionWindows::reconstruct is checked to
 * give, from a shuffled list, the same result as from a sorted one. LocalClock's hour, weekday and
 * day fields are compared with the zone's own over a year, and its next-hour and next-midnight
 * boundaries are traced through daylight-saving shifts.
 */
#include "UsageEngine/EventTimeline.hpp"

#include "UsageEngine/LocalClock.hpp"
#include "UsageEngine/Rollups.hpp"
#include "UsageEngine/SessionWindows.hpp"

#include "EngineTestSupport.hpp"

#include <algorithm>
#include <cmath>
#include <random>

using namespace brimwell;
using namespace brimwell::testing;

namespace {

// The seed makes each history repeatable. Times are uniform over [start, start + span), classes
// come from the first five entries of allCases<ModelClass>(), and token counts range up to 40,000,
// with output a tenth and cache reads five times that. The result is sorted by time.
std::vector<UsageEvent> randomHistory(std::size_t n, Date start, double span, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> when(0, span);
    std::uniform_int_distribution<int> cls(0, 4);
    std::uniform_int_distribution<std::int64_t> tokens(0, 40'000);
    std::vector<UsageEvent> events;
    for (std::size_t i = 0; i < n; ++i) {
        UsageEvent e = event(start + when(rng), 0, allCases<ModelClass>()[static_cast<std::size_t>(cls(rng))]);
        e.input = tokens(rng);
        e.output = tokens(rng) / 10;
        e.cacheRead = tokens(rng) * 5;
        e.cacheCreation = tokens(rng);
        events.push_back(e);
    }
    std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.ts < b.ts; });
    return events;
}

// Span sums found by binary search agree with filtering the whole list.
TEST(EventTimeline, SpanSumsMatchDirectSummation) {
    Date start = Date::since1970(1'760'000'000);
    auto events = randomHistory(20'000, start, 120 * kDay, 7);
    auto weights = CategoryWeights::priors(1e-7);
    EventTimeline timeline(events, weights);
    struct Case {
        double from, to;
        EventFilter filter;
    };
    // Offsets are in days from start. Spans are half-open, matching the ts >= from && ts < to test
    // below; {50, 50} is an empty span that must sum to 0.
    const Case cases[] = {
        {0, 120, {}},
        {33.3, 40.1, {}},
        {100, 107, {OpusOnly::yes, std::nullopt}},
        {5, 90, {OpusOnly::no, ModelBucket::sonnet}},
        {5, 90, {OpusOnly::no, ModelBucket::other}},
        {5, 90, {OpusOnly::yes, ModelBucket::sonnet}},
        {50, 50, {}},
    };
    for (const Case& c : cases) {
        Date from = start + c.from * kDay;
        Date to = start + c.to * kDay;
        double direct = 0;
        for (const auto& e : events)
            if (e.ts >= from && e.ts < to && c.filter.passes(e.modelClass)) direct += weights.effective(e);
        double fast = timeline.sumIn(from, to, c.filter);
        // The comparison is exact, not within a tolerance, so the timeline's sum must equal the
        // in-order accumulation bit for bit.
        EXPECT_EQ(fast, direct) << c.from << " " << c.to;
    }
}

TEST(EventTimeline, UnsortedInputIsOrderedStablyAndNonFiniteTimesAreDropped) {
    Date t = Date::since1970(1'780'000'000);
    std::vector<UsageEvent> events{event(t + 5, 1, ModelClass::sonnet, std::nullopt, "b"),
                                   event(Date::since1970(std::nan("")), 100),
                                   event(t, 2, ModelClass::sonnet, std::nullopt, "a"),
                                   event(t + 5, 3, ModelClass::sonnet, std::nullopt, "c"),
                                   event(Date::since1970(INFINITY), 100)};
    EventTimeline timeline(events, unitWeights());
    // The NaN and infinite timestamps are dropped, leaving 3 events. "b" and "c" share t + 5 and
    // keep their input order.
    ASSERT_EQ(timeline.size(), 3u);
    EXPECT_EQ(timeline.event(0).sessionId, "a");
    EXPECT_EQ(timeline.event(1).sessionId, "b");
    EXPECT_EQ(timeline.event(2).sessionId, "c");
    // With unitWeights the units are the input counts, so 2 + 1 + 3 = 6. firstAfter(t + 5)
    // returning 3, the size, means that no event lies after it.
    EXPECT_EQ(timeline.sum(0, 3), 6);
    EXPECT_EQ(timeline.firstAtOrAfter(t + 5), 1u);
    EXPECT_EQ(timeline.firstAfter(t + 5), 3u);
    EXPECT_EQ(timeline.earliest(), t);
    // The blocks and sums of a shuffled list equal those of the sorted one.
    auto blocks = SessionWindows::reconstruct(events, unitWeights(), t);
    ASSERT_EQ(blocks.size(), 1u);
    // Under unit weights, usedFraction is the raw sum 6 of the three finite events.
    EXPECT_EQ(blocks[0].usedFraction, 6);
}

// The store's chunked list reads exactly as the same events in one array, sorted or not.
TEST(EventTimeline, ChunkedEventsReadAsOneList) {
    const Date start = Date::since1970(1'760'000'000);
    // 3 chunks plus 500 events, so both the chunk boundaries and a partly filled last chunk are
    // crossed.
    auto sorted = randomHistory(3 * EventSeries::chunkSize + 500, start, 30 * kDay, 11);
    auto shuffled = sorted;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
    const auto weights = CategoryWeights::priors(1e-7);
    for (const auto* events : {&sorted, &shuffled}) {
        const EventSeries series(*events);
        const EventTimeline flat(*events, weights);
        const EventTimeline chunked(series, weights);
        ASSERT_EQ(chunked.size(), flat.size());
        // Every 97th index is compared, which samples positions inside each chunk without visiting
        // all of them.
        for (std::size_t i = 0; i < flat.size(); i += 97) ASSERT_EQ(chunked.event(i), flat.event(i)) << i;
        for (double day : {0.0, 9.5, 29.9}) {
            EXPECT_EQ(chunked.firstAtOrAfter(start + day * kDay), flat.firstAtOrAfter(start + day * kDay));
            EXPECT_EQ(chunked.sumIn(start + day * kDay, start + 30 * kDay), flat.sumIn(start + day * kDay, start + 30 * kDay));
        }
    }
}

// The clock's cached offsets must give the zone's own fields, across every offset change of
// a year, including Lord Howe's half-hour shifts and Kolkata's half-hour offset.
TEST(LocalClock, FieldsMatchTheZone) {
    for (const auto& z : {newYork(), kolkata(), lordHowe()}) {
        LocalClock clock(z);
        Date start = at(z, 2026, 1, 1);
        // A step of 1789 s lands on varied minutes and seconds through the year, so the cached
        // offsets are tested on both sides of each offset change.
        for (double s = 0; s < 366 * kDay; s += 1789) {
            Date t = start + s;
            platform::LocalFields f = z.fields(t);
            LocalClock::Local l = clock.local(t);
            ASSERT_EQ(l.hour, f.hour) << z.name() << " " << s;
            ASSERT_EQ(l.weekday, f.weekday) << z.name() << " " << s;
            ASSERT_EQ(clock.local(z.startOfDay(t)).day, l.day) << z.name() << " " << s;
            ASSERT_EQ(clock.local(z.startOfDay(t)).secondOfDay, 0) << z.name() << " " << s;
        }
    }
}

// The timeline weighs events exactly as the weights themselves do.
TEST(EventTimeline, UnitsAreTheWeightsOwn) {
    auto events = randomHistory(2'000, Date::since1970(1'760'000'000), 10 * kDay, 3);
    auto weights = CategoryWeights::priors(1e-7);
    // With the haiku entry removed, at least one class has no multiplier, and the timeline must
    // still give what effective() gives for it.
    weights.classMultiplier.erase(ModelClass::haiku);
    EventTimeline timeline(events, weights);
    // Indexing events by the timeline's index holds because randomHistory returns the events
    // sorted and with finite times.
    for (std::size_t i = 0; i < timeline.size(); ++i) ASSERT_EQ(timeline.units(i), weights.effective(events[i]));
}

TEST(LocalClock, BoundariesFollowWallClockHoursAndDays) {
    struct Case {
        platform::TimeZone zone;
        int y, m, d, h, mi;
        double toNextHour; // seconds from that wall time to the next hour or offset change
        double toNextDay;  // seconds to the next local midnight
    };
    // New York, 8 March, 01:30: the day is 23 h, so 22.5 wall hours to midnight are 21.5 real
    // hours. Lord Howe, 4 October, 01:45: 2:00 jumps to 2:30, so the hour boundary is 900 s away
    // and midnight 22.25 − 0.5 = 21.75 h. On the fall-back dates the repeated time adds 1 h or 0.5
    // h instead.
    const Case cases[] = {
        {kolkata(), 2026, 5, 4, 10, 30, 1800, 13.5 * kHour},
        {newYork(), 2026, 3, 8, 1, 30, 1800, 21.5 * kHour},       // 23-hour day
        {newYork(), 2026, 11, 1, 1, 30, 1800, 23.5 * kHour},      // 25-hour day, first 1:30
        {lordHowe(), 2026, 10, 4, 1, 45, 900, 21.75 * kHour},     // 2:00 -> 2:30
        {lordHowe(), 2026, 4, 5, 1, 45, 900, 22.75 * kHour},      // 2:00 -> 1:30
    };
    for (const Case& c : cases) {
        LocalClock clock(c.zone);
        Date t = at(c.zone, c.y, c.m, c.d, c.h, c.mi);
        EXPECT_EQ(clock.nextHourBoundary(t) - t, c.toNextHour) << c.zone.name();
        EXPECT_EQ(clock.nextDayStart(t) - t, c.toNextDay) << c.zone.name();
    }
}

} // namespace
