/*
 * Checks Baseline, a table of 168 hour-of-week shares learned from usage events in a time zone,
 * and the queries built on it: a per-second rate, the expected elapsed share of a window and a
 * cumulative share curve. Learned shares are compared with an independent tally made through
 * LocalClock, so learn must put each event in the same local hour LocalClock reports. The
 * constructor keeps a week of exactly 168 values as given and replaces any other length with a
 * uniform week. Walks over time must end and stay capped at 1 even with degenerate steps or spans.
 * BurnRate::recent is checked last.
 */
#include "UsageEngine/Baseline.hpp"

#include "UsageEngine/LocalClock.hpp"

#include "EngineTestSupport.hpp"

#include <algorithm>

#include <numeric>

using namespace brimwell;
using namespace brimwell::testing;

namespace {

// Hour h holds h + 1, so every hour is distinct and a rate can show which hours it averaged: hour
// 0 holds 1 and hour 167 holds 168. The values are not normalised, which the constructor accepts
// for a week of 168.
std::vector<double> rampWeek() {
    std::vector<double> week(168);
    for (std::size_t i = 0; i < 168; ++i) week[i] = static_cast<double>(i + 1);
    return week;
}

// Events on local hour boundaries, just before them and across both offset changes of a year:
// the times a walk that looks the hour up once per hour could put in the wrong hour.
std::vector<UsageEvent> boundaryEvents(const platform::TimeZone& z) {
    std::vector<UsageEvent> events;
    // Inputs cycle through 2 to 98 (units++ % 97 + 1), so an event counted in the wrong hour
    // changes the shares and cannot hide behind equal weights.
    std::int64_t units = 1;
    // Each start day opens a three-day run of half-hour marks. Around each mark, six nudges place
    // events exactly on it, fractions of a millisecond before or after it, and a tenth of a second
    // after it.
    for (const Date day : {at(z, 2026, 3, 7), at(z, 2026, 10, 31), at(z, 2026, 6, 10)}) {
        for (double s = 0; s < 3 * kDay; s += 1800)
            for (double nudge : {0.0, -0.0004, -0.001, -0.0013, 0.0007, 0.1234})
                events.push_back(event(day + s + nudge, units++ % 97 + 1));
    }
    // Within one mark the nudges are not in time order (-0.0004 comes before -0.001), so the
    // events are sorted by timestamp before they are used.
    std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.ts < b.ts; });
    return events;
}

TEST(Baseline, EachEventCountsInItsOwnLocalHour) {
    for (const auto& z : {newYork(), lordHowe(), kolkata(), zone("Asia/Kathmandu")}) {
        const auto events = boundaryEvents(z);
        std::vector<double> expected(168, 0.0);
        const LocalClock clock(z);
        // The expected week sums each event's input into its LocalClock hour of week and then
        // divides by the grand total. EXPECT_EQ demands exact equality, so learn has to match this
        // tally bit for bit.
        for (const auto& e : events) expected[static_cast<std::size_t>(clock.local(e.ts).hourOfWeek())] += static_cast<double>(e.input);
        const double sum = std::accumulate(expected.begin(), expected.end(), 0.0);
        for (double& share : expected) share /= sum;
        // With no from and no to, no bucket and OpusOnly::no, every event counts.
        EXPECT_EQ(Baseline::learn(events, unitWeights(), z, std::nullopt, std::nullopt, OpusOnly::no, std::nullopt).week, expected) << z.name();
    }
}

TEST(Baseline, WeekOfAnotherLengthBecomesUniform) {
    // Weeks of 0, 167 and 169 values are all replaced by 1/168 in every hour.
    for (std::size_t n : {0u, 167u, 169u}) {
        Baseline b(std::vector<double>(n, 0.5), newYork());
        ASSERT_EQ(b.week.size(), 168u);
        EXPECT_EQ(b.week[0], 1.0 / 168.0);
    }
    Baseline kept(std::vector<double>(168, 0.5), newYork());
    EXPECT_EQ(kept.week, std::vector<double>(168, 0.5)); // not normalised
}

TEST(Baseline, LearnFiltersAndSpanBounds) {
    auto z = kolkata();
    // Monday 2026-05-04 10:15 local: hour of week (2 - 1) x 24 + 10 = 34.
    Date from = at(z, 2026, 5, 4, 10, 15);
    Date to = from + 3 * kHour;
    std::vector<UsageEvent> events{
        event(from, 1, ModelClass::opus),                // at `from`: counts
        event(from + kHour, 1, ModelClass::fable),       // hour 35
        event(from + 2 * kHour, 2, ModelClass::sonnet),  // hour 36
        event(from + 2 * kHour, 4, ModelClass::haiku),   // hour 36
        event(to, 100, ModelClass::opus),                // at `to`: left out
        event(from - 1, 100, ModelClass::opus),          // before `from`
    };
    auto w = unitWeights();
    struct Case {
        OpusOnly opus;
        std::optional<ModelBucket> bucket;
        std::map<int, double> shares;
    };
    // All models: hour 34 gets 1 and hour 35 gets 1, while hour 36 gets 2 + 4 = 6. That makes 8 in
    // all, giving 0.125, 0.125 and 0.75. The event at `to` and the one before `from` are left out,
    // so the span is [from, to). With OpusOnly::yes the fable event counts alongside opus, giving
    // 1 and 1, or half each. The sonnet and other buckets each keep one event in hour 36.
    const Case cases[] = {
        {OpusOnly::no, std::nullopt, {{34, 0.125}, {35, 0.125}, {36, 0.75}}},
        {OpusOnly::yes, std::nullopt, {{34, 0.5}, {35, 0.5}}},
        {OpusOnly::no, ModelBucket::sonnet, {{36, 1.0}}},
        {OpusOnly::no, ModelBucket::other, {{36, 1.0}}},
    };
    for (const Case& c : cases) {
        Baseline b = Baseline::learn(events, w, z, from, to, c.opus, c.bucket);
        for (int h = 0; h < 168; ++h) {
            auto it = c.shares.find(h);
            EXPECT_EQ(b.week[static_cast<std::size_t>(h)], it == c.shares.end() ? 0.0 : it->second) << h;
        }
    }
}

TEST(Baseline, LearnWithoutUseIsUniform) {
    auto z = newYork();
    Date t = at(z, 2026, 5, 4, 10);
    std::vector<UsageEvent> zero{event(t, 0)};
    std::vector<UsageEvent> outside{event(t + kDay, 5)};
    // An empty log, a zero-input event and an event outside the span all leave nothing to divide
    // by, and each yields the uniform week.
    for (const auto& events : {std::vector<UsageEvent>{}, zero, outside}) {
        Baseline b = Baseline::learn(events, unitWeights(), z, t - kDay, t + kHour, OpusOnly::no, std::nullopt);
        EXPECT_EQ(b.week, std::vector<double>(168, 1.0 / 168.0));
    }
}

TEST(Baseline, RateAveragesTheHourAndItsNeighboursAcrossTheWeekWrap) {
    for (const auto& z : {newYork(), kolkata(), lordHowe()}) {
        Baseline b(rampWeek(), z);
        // Sunday 2026-05-03 00:30: hours 167 (Saturday 23:00), 0 and 1 -> shares 168, 1, 2.
        Date sunday = at(z, 2026, 5, 3, 0, 30);
        // Sunday 00:30 averages hours 167, 0 and 1: (168 + 1 + 2) / 3 = 57 per hour, or 57/3600
        // per second. The weekly Opus window reads the same table.
        EXPECT_DOUBLE_EQ(b.rate(sunday, WindowKind::weeklyAll), (168.0 + 1 + 2) / 3 / 3600);
        EXPECT_DOUBLE_EQ(b.rate(sunday, WindowKind::weeklyOpus), (168.0 + 1 + 2) / 3 / 3600);
        // A 5-hour session ignores the week and runs flat at 1/18000, one share spread over 5 ×
        // 3600 seconds.
        EXPECT_EQ(b.rate(sunday, WindowKind::session5h), 1.0 / 18000);
    }
}

TEST(Baseline, SessionElapsedShare) {
    Baseline b(rampWeek(), newYork());
    Date start = Date::since1970(1'780'000'000);
    struct Case {
        double after;
        double share;
    };
    // The session share grows linearly over five hours and is clamped to [0, 1]. 2.5 h gives 0.5,
    // a negative offset gives 0, and 6 h gives 1.
    const Case cases[] = {{-kHour, 0}, {0, 0}, {2.5 * kHour, 0.5}, {5 * kHour, 1}, {6 * kHour, 1}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(b.expectedElapsedShare(start, start + c.after, WindowKind::session5h), c.share);
}

TEST(Baseline, WeeklyElapsedShareStepsFromTheWindowStart) {
    auto z = kolkata();
    std::vector<double> week(168, 0.0);
    week[34] = 0.25; // Monday 10:00-11:00
    week[35] = 0.5;  // Monday 11:00-12:00
    Baseline b(week, z);
    Date start = at(z, 2026, 5, 4, 10, 30);
    struct Case {
        double after;
        double share;
    };
    // Steps start at 10:30: the first takes hour 10's share for a whole hour, the second
    // hour 11's. Clock hours do not matter.
    const Case cases[] = {{0, 0}, {0.5 * kHour, 0.125}, {kHour, 0.25}, {1.5 * kHour, 0.5}, {2 * kHour, 0.75},
                          {30 * kHour, 0.75}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(b.expectedElapsedShare(start, start + c.after, WindowKind::weeklyAll), c.share) << c.after;
    Baseline heavy(std::vector<double>(168, 1.0), z);
    // Every hour at 1.0 sums to 168. Thirty hours would add 30, but the share is capped at exactly
    // 1.
    EXPECT_EQ(heavy.expectedElapsedShare(start, start + 30 * kHour, WindowKind::weeklyAll), 1.0);
}

TEST(Baseline, CumulativeShareCurve) {
    auto z = lordHowe();
    Baseline b(std::vector<double>(168, 1.0 / 168.0), z);
    Date start = at(z, 2026, 5, 4, 10, 30);
    // A zero span, a zero step and a NaN step each give an empty curve.
    EXPECT_TRUE(b.cumulativeShareCurve(start, start, 3600).empty());
    EXPECT_TRUE(b.cumulativeShareCurve(start, start + kDay, 0).empty());
    EXPECT_TRUE(b.cumulativeShareCurve(start, start + kDay, std::nan("")).empty());
    auto curve = b.cumulativeShareCurve(start, start + 2.5 * kHour, 3600);
    // Steps at 0, 1 and 2 hours plus a final point at the end, 2.5 h, make 4 points. At 1/168 per
    // hour the end reaches 2.5/168.
    ASSERT_EQ(curve.size(), 4u);
    EXPECT_EQ(curve[0], (SeriesPoint{start, 0}));
    EXPECT_EQ(curve[3].t, start + 2.5 * kHour);
    EXPECT_DOUBLE_EQ(curve[3].used, 2.5 / 168);
    // A whole week of a learned baseline ends at 1; values never pass it.
    auto week = b.cumulativeShareCurve(start, start + 8 * kDay, 3600);
    EXPECT_EQ(week.back().used, 1.0);
    // Eight days at hourly steps give 8 × 24 steps plus the start point. The value reaches exactly
    // 1.0 and stays there past the first week.
    EXPECT_EQ(week.size(), 8u * 24u + 1u);
}

TEST(Baseline, WalksWithDegenerateStepsEnd) {
    Baseline b(std::vector<double>(168, 1.0 / 168.0), newYork());
    Date start = Date::since1970(1'780'000'000);
    // A step of 1e-300 could never advance a Date. The walk must still stop within 9,601 points
    // and finish at the span's end.
    auto tiny = b.cumulativeShareCurve(start, start + kDay, 1e-300);
    EXPECT_LE(tiny.size(), 9'601u);
    EXPECT_EQ(tiny.back().t, start + kDay);
    // A span reaching 1e300 seconds must also stay within the point cap, and both the curve and
    // the elapsed share end at exactly 1.
    auto far = b.cumulativeShareCurve(start, Date::since1970(1e300), 3600);
    EXPECT_LE(far.size(), 9'601u);
    EXPECT_EQ(far.back().used, 1.0);
    EXPECT_EQ(b.expectedElapsedShare(start, Date::since1970(1e300), WindowKind::weeklyAll), 1.0);
}

TEST(BurnRate, CountsBothEndsOfTheSpan) {
    Date now = Date::since1970(1'780'000'000);
    std::vector<UsageEvent> events{event(now - 3600, 10), event(now, 20), event(now - 3601, 1000),
                                   event(now + 1, 1000)};
    // Both ends of the hour count: 10 at now - 3600 plus 20 at now gives 30 per 3600 s. Events one
    // second outside either end are ignored.
    EXPECT_DOUBLE_EQ(BurnRate::recent(events, unitWeights(), now, 3600), 30.0 / 3600);
}

} // namespace
