#include "UsageEngine/Backtest.hpp"

#include "EngineTestSupport.hpp"

#include <algorithm>
#include <cmath>

using namespace brimwell;
using namespace brimwell::testing;
using Backtest::UseBottomUp;
using Backtest::UseComposite;

namespace {

constexpr double kWeek = 604'800.0;

enum class Path { single, composite, bottomUp };

const char* name(Path p) {
    switch (p) {
    case Path::single: return "single";
    case Path::composite: return "composite";
    case Path::bottomUp: break;
    }
    return "bottomUp";
}

// A week from Sunday 00:00 in a zone without daylight saving, so hour h of the week is
// hour-of-week bucket h.
struct Week {
    platform::TimeZone zone = kolkata();
    Date start = at(kolkata(), 2026, 5, 3);
    Date end = start + kWeek;
    Date hour(double h) const { return start + h * kHour; }
};

// One event an hour from `from`, for `hours` hours, `units` log units each.
void hourly(std::vector<UsageEvent>& events, Date from, int hours, std::int64_t units,
            ModelClass c = ModelClass::sonnet) {
    for (int h = 0; h < hours; ++h) events.push_back(event(from + h * kHour, units, c));
}

Backtest::Result run(const std::vector<UsageEvent>& events, const Week& w, std::vector<Date> samples, Path path,
                     std::optional<double> halfLife = std::nullopt, double shrinkage = 0, double recencyWeight = 1,
                     std::optional<Date> end = std::nullopt) {
    return Backtest::evaluate(events, unitWeights(), w.zone, w.start, end.value_or(w.end), std::move(samples), halfLife,
                              path == Path::composite ? UseComposite::yes : UseComposite::no, 1, shrinkage,
                              path == Path::bottomUp ? UseBottomUp::yes : UseBottomUp::no, recencyWeight);
}

std::optional<double> predicted(const Backtest::Result& r) {
    if (r.trials.size() != 1) return std::nullopt;
    return r.trials[0].predictedFinal;
}

// Four earlier weeks, each at an even hourly pace (1, 2, 3, 4 units an hour, the most recent
// slowest): an even baseline and a typical week of median(168, 336, 504, 672) = 420; this
// week one unit an hour for its first 42 hours, a quarter of the typical share.
std::vector<UsageEvent> evenWeeks(const Week& w) {
    std::vector<UsageEvent> events;
    for (int k = 4; k >= 1; --k) hourly(events, w.start - k * kWeek, 168, k);
    hourly(events, w.start, 42, 1);
    return events;
}

// Every day of the nine weeks before, one unit an hour from 09:00 to 17:00 (a day of 8, an
// hour share of exactly 1/8), and this week `perHour` units in each of those hours.
std::vector<UsageEvent> workingDays(const Week& w, std::int64_t perHour) {
    std::vector<UsageEvent> events;
    for (int d = -63; d < 7; ++d) hourly(events, w.start + d * kDay + 9 * kHour, 8, d < 0 ? 1 : perHour);
    if (perHour == 0) std::erase_if(events, [&](const UsageEvent& e) { return !(e.ts < w.start); });
    return events;
}

TEST(Backtest, NoTrialsOutsideTheWeek) {
    Week w;
    auto events = workingDays(w, 1);
    struct Case {
        const char* what;
        Date start, end;
        std::vector<Date> samples;
    };
    const Case cases[] = {
        {"no samples", w.start, w.end, {}},
        {"empty week", w.start, w.start, {w.start}},
        {"end before start", w.end, w.start, {w.hour(10)}},
        {"at the end and outside", w.start, w.end, {w.end, w.start - 1, w.end + kDay}},
        {"not a time", w.start, w.end, {Date::since1970(NAN)}},
        {"no week bounds", Date::since1970(NAN), w.end, {w.hour(10)}},
    };
    for (const Case& c : cases) {
        for (Path path : {Path::single, Path::composite, Path::bottomUp}) {
            auto r = Backtest::evaluate(events, unitWeights(), w.zone, c.start, c.end, c.samples, 86'400.0,
                                        path == Path::composite ? UseComposite::yes : UseComposite::no, 1, 0,
                                        path == Path::bottomUp ? UseBottomUp::yes : UseBottomUp::no, 1);
            EXPECT_EQ(r, Backtest::Result{}) << c.what << " " << name(path);
        }
    }
}

TEST(Backtest, SampleTimesComeOutSortedWithRepeats) {
    Week w;
    auto events = workingDays(w, 1);
    std::vector<Date> samples{w.hour(100), w.start, w.hour(30), w.end, w.hour(30), Date::since1970(NAN)};
    auto r = run(events, w, samples, Path::bottomUp);
    std::vector<Date> asOf;
    for (const auto& t : r.trials) asOf.push_back(t.asOf);
    EXPECT_EQ(asOf, (std::vector<Date>{w.start, w.hour(30), w.hour(30), w.hour(100)}));

    // Events in any order give the same replay.
    std::reverse(events.begin(), events.end());
    EXPECT_EQ(run(events, w, samples, Path::bottomUp), r);
}

TEST(Backtest, AtTheWeekStart) {
    Week w;
    auto events = workingDays(w, 2);
    // No typical share has passed: the shapes make no forecast.
    EXPECT_TRUE(run(events, w, {w.start}, Path::single).trials.empty());
    EXPECT_TRUE(run(events, w, {w.start}, Path::composite).trials.empty());
    // The weekday profile's whole week, 7 days of 8.
    auto r = run(events, w, {w.start}, Path::bottomUp);
    ASSERT_EQ(r.trials.size(), 1u);
    EXPECT_DOUBLE_EQ(r.trials[0].predictedFinal, 56);
    EXPECT_DOUBLE_EQ(r.trials[0].actualFinal, 112);
    EXPECT_DOUBLE_EQ(r.trials[0].absoluteErrorPct, 0.5);
}

TEST(Backtest, SingleShapeIntensityAndShrinkage) {
    Week w;
    auto events = evenWeeks(w);
    struct Case {
        double hours; // into the week; use so far is one unit an hour
        std::optional<double> halfLife;
        double shrinkage;
        double expected;
    };
    const Case cases[] = {
        // At a quarter of the typical share the intensity counts fully: 42 / 0.25.
        {42, std::nullopt, 0, 168},
        {42, 0.0, 0, 168},
        {42, -5.0, 0, 168},
        {42, 86'400.0, 0, 168}, // an even pace weighs the same at every age
        // Intensity 42 / (420 x 0.25) = 0.4. Shrinkage 1 weighs it by 0.25: 0.85.
        {42, std::nullopt, 1, 42 + 420 * 0.85 * 0.75},
        // Shrinkage -0.2: 0.4 x 0.8 with no ramp.
        {42, std::nullopt, -0.2, 42 + 420 * 0.32 * 0.75},
        {42, 86'400.0, -0.2, 42 + 420 * 0.32 * 0.75},
        // 4 hours in, a 42nd of the share: the ramp weighs the intensity by 10/21, so
        // 0.4 x 10/21 + 11/21 = 5/7.
        {4, std::nullopt, 0, 4 + 420 * (5.0 / 7) * (41.0 / 42)},
    };
    for (const Case& c : cases) {
        auto r = run(events, w, {w.hour(c.hours)}, Path::single, c.halfLife, c.shrinkage);
        auto p = predicted(r);
        ASSERT_TRUE(p) << c.hours << " " << c.shrinkage;
        EXPECT_NEAR(*p, c.expected, 1e-9) << c.hours << " " << c.shrinkage;
        EXPECT_DOUBLE_EQ(r.trials[0].actualFinal, 42);
    }
}

TEST(Backtest, SingleShapeWeighsRecentPaceByRecency) {
    Week w;
    std::vector<UsageEvent> events;
    for (int k = 4; k >= 1; --k) hourly(events, w.start - k * kWeek, 168, 1);
    hourly(events, w.start, 24, 1);
    hourly(events, w.hour(24), 24, 3);
    Date t = w.hour(48);
    // Use so far 96 at 2/7 of the share: without recency the plain 96 / (2/7) = 336.
    double plain = *predicted(run(events, w, {t}, Path::single));
    EXPECT_NEAR(plain, 336, 1e-9);
    // With it, the second day's triple pace weighs more: between plain and the pace of the
    // last day alone (96 + 3 x 120).
    double recent = *predicted(run(events, w, {t}, Path::single, 86'400.0));
    double numerator = 0, denominator = 0;
    for (int h = 0; h < 48; ++h) {
        double weight = std::exp(-(47 - h) * kHour / 86'400.0);
        numerator += (h < 24 ? 1 : 3) * weight;
        denominator += weight; // a typical week of 168, one an hour
    }
    EXPECT_NEAR(recent, 96 + 168 * (numerator / denominator) * (120.0 / 168), 1e-9);
    EXPECT_GT(recent, plain);
    EXPECT_LT(recent, 96 + 3 * 120);
}

TEST(Backtest, SingleShapeTypicalTotal) {
    Week w;
    // Shrinkage 1 at a quarter of the share weighs the intensity 42 / (0.25 T) by 0.25, so the
    // prediction shows which typical total T was used.
    auto expected = [](double typical) { return 42 + typical * (42 / typical + 0.75) * 0.75; };
    Date t = w.hour(42);

    std::vector<UsageEvent> nothingBefore;
    hourly(nothingBefore, w.start, 42, 1);
    // No earlier week: the typical week is the use so far.
    EXPECT_NEAR(*predicted(run(nothingBefore, w, {t}, Path::single, std::nullopt, 1)), expected(42), 1e-9);
    // No earlier week and no use yet: nothing to forecast with.
    std::vector<UsageEvent> later;
    hourly(later, w.hour(50), 2, 1);
    EXPECT_TRUE(run(later, w, {t}, Path::single).trials.empty());

    // The history starts half-way through the week before last, so that week is no sample
    // even with use (the hours still add up to an even baseline): typical 252, not 168.
    std::vector<UsageEvent> partial;
    hourly(partial, w.start - 2 * kWeek + 84 * kHour, 84, 1);
    hourly(partial, w.start - kWeek, 84, 2);
    hourly(partial, w.start - kWeek + 84 * kHour, 84, 1);
    hourly(partial, w.start, 42, 1);
    EXPECT_NEAR(*predicted(run(partial, w, {t}, Path::single, std::nullopt, 1)), expected(252), 1e-9);
}

TEST(Backtest, CompositeOfOneBucketIsTheSingleShape) {
    Week w;
    auto events = evenWeeks(w);
    for (std::optional<double> halfLife : {std::optional<double>(), std::optional<double>(86'400.0)}) {
        for (double shrinkage : {0.0, 1.0, -0.2}) {
            for (double hours : {4.0, 42.0, 150.0}) {
                auto single = predicted(run(events, w, {w.hour(hours)}, Path::single, halfLife, shrinkage));
                auto composite = predicted(run(events, w, {w.hour(hours)}, Path::composite, halfLife, shrinkage));
                ASSERT_TRUE(single && composite);
                EXPECT_NEAR(*composite, *single, 1e-9) << hours << " " << shrinkage;
            }
        }
    }
    EXPECT_TRUE(run({}, w, {w.hour(42)}, Path::composite).trials.empty());
}

TEST(Backtest, CompositeSumsItsBuckets) {
    Week w;
    // Opus in the first half of every week, Sonnet in the second, one unit an hour.
    std::vector<UsageEvent> events;
    for (int k = 4; k >= 0; --k) {
        hourly(events, w.start - k * kWeek, 84, 1, ModelClass::opus);
        hourly(events, w.start - k * kWeek + 84 * kHour, 84, 1, ModelClass::sonnet);
    }
    Date t = w.hour(42);
    // The whole week's shape sees a quarter gone: 42 / 0.25.
    EXPECT_NEAR(*predicted(run(events, w, {t}, Path::single)), 168, 1e-9);
    // Opus is half-way to its 84; Sonnet's typical use has not begun, so it gives no part.
    EXPECT_NEAR(*predicted(run(events, w, {t}, Path::composite)), 84, 1e-9);
    // Once Sonnet's half has begun both parts count.
    EXPECT_NEAR(*predicted(run(events, w, {w.hour(126)}, Path::composite)), 168, 1e-9);
}

TEST(Backtest, BottomUpBendsTheRestByThePaceSoFar) {
    Week w;
    // Wednesday 13:00: 28 of the week's typical 56 expected so far, 85/168 of it elapsed.
    Date t = w.start + 3 * kDay + 13 * kHour;
    double elapsed = 85.0 / 168;
    struct Case {
        std::int64_t perHour; // this week's pace against the typical 1
        double recencyWeight;
        double expected;
    };
    const Case cases[] = {
        {2, 0, 56 + 28},                       // the pace is ignored
        {2, 1, 56 + 28 * (1 + elapsed)},       // twice the pace, half-way: 1.5 x the rest, roughly
        {2, 2, 56 + 28 * (1 + 2 * elapsed)},
        {1, 1, 56},                            // on pace: exactly the week
        {0, 1, 28 * (1 - elapsed)},
        {0, 3, 0},                             // the bend would be negative: flat
    };
    for (const Case& c : cases) {
        auto r = run(workingDays(w, c.perHour), w, {t}, Path::bottomUp, std::nullopt, 0, c.recencyWeight);
        ASSERT_EQ(r.trials.size(), 1u);
        EXPECT_NEAR(r.trials[0].predictedFinal, c.expected, 1e-9) << c.perHour << " " << c.recencyWeight;
        EXPECT_DOUBLE_EQ(r.trials[0].actualFinal, 56.0 * static_cast<double>(c.perHour));
    }
}

TEST(Backtest, AWeekWithoutUseDividesByTheFloor) {
    Week w;
    auto r = run(workingDays(w, 0), w, {w.start + 3 * kDay + 13 * kHour, w.hour(167)}, Path::bottomUp);
    ASSERT_EQ(r.trials.size(), 2u);
    EXPECT_EQ(r.trials[0].actualFinal, 0);
    EXPECT_GT(r.trials[0].predictedFinal, 0);
    EXPECT_DOUBLE_EQ(r.trials[0].absoluteErrorPct, r.trials[0].predictedFinal / 1e-9);
    // After the week's last working hour nothing is left to expect: exact, and not over.
    EXPECT_EQ(r.trials[1].predictedFinal, 0);
    EXPECT_EQ(r.trials[1].absoluteErrorPct, 0);
    EXPECT_EQ(r.shareOverPredicted, 0.5);
}

TEST(Backtest, Summary) {
    Week w;
    // Twice the typical pace with the pace ignored: the forecast is 56 + the expected use so
    // far, short of the actual 112 by less and less; every error is an under-prediction.
    auto events = workingDays(w, 2);
    auto two = run(events, w, {w.start + kDay, w.start + 4 * kDay}, Path::bottomUp, std::nullopt, 0, 0);
    ASSERT_EQ(two.trials.size(), 2u);
    EXPECT_DOUBLE_EQ(two.trials[0].absoluteErrorPct, (112.0 - 64) / 112);
    EXPECT_DOUBLE_EQ(two.trials[1].absoluteErrorPct, (112.0 - 88) / 112);
    EXPECT_DOUBLE_EQ(two.medianAbsoluteErrorPct, (112.0 - 64) / 112); // the upper of two
    EXPECT_DOUBLE_EQ(two.medianSignedErrorPct, -(112.0 - 88) / 112);
    EXPECT_EQ(two.shareOverPredicted, 0);

    std::vector<Date> ten;
    for (int i = 0; i < 10; ++i) ten.push_back(w.start + i * 16 * kHour);
    auto r = run(events, w, ten, Path::bottomUp, std::nullopt, 0, 0);
    ASSERT_EQ(r.trials.size(), 10u);
    EXPECT_DOUBLE_EQ(r.p90AbsoluteErrorPct, 0.5); // the largest: 56 of 112 at the start

    // On pace every trial is exact, and an exact trial is not over-predicted.
    auto exact = run(workingDays(w, 1), w, ten, Path::bottomUp);
    EXPECT_EQ(exact.medianAbsoluteErrorPct, 0);
    EXPECT_EQ(exact.p90AbsoluteErrorPct, 0);
    EXPECT_EQ(exact.shareOverPredicted, 0);
}

TEST(Backtest, AFarWeekEndIsWalkedInBoundedSteps) {
    Week w;
    auto events = evenWeeks(w);
    // A week end in milliseconds instead of seconds: every curve to it must stay bounded.
    Date farEnd = Date::since1970(w.end.secondsSince1970() * 1000);
    for (Path path : {Path::single, Path::composite, Path::bottomUp}) {
        auto r = run(events, w, {w.hour(42)}, path, 86'400.0, 0, 1, farEnd);
        ASSERT_EQ(r.trials.size(), 1u) << name(path);
        EXPECT_TRUE(std::isfinite(r.trials[0].predictedFinal)) << name(path);
    }
}

} // namespace
