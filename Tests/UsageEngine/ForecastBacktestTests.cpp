#include "UsageEngine/ForecastBacktest.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace brimwell;
using Backtest::Path;

namespace {

const double day = 86400, hour = 3600, week = 7 * day;
const Date weekStart = Date::since1970(1'800'000'000 - 2 * 86400); // a Wednesday, UTC
const Date weekEnd = weekStart + week;
const CategoryWeights unit{1, 1, 1, 1, {}};
const auto utc = platform::TimeZone::utc();

UsageEvent event(Date ts, std::int64_t units) { return {ts, "s", "m", ModelClass::sonnet, units, 0, 0, 0, std::nullopt}; }

// `weeksBefore` earlier weeks and the completed week, 100 units at noon every day.
std::vector<UsageEvent> steady(int weeksBefore) {
    std::vector<UsageEvent> events;
    for (int d = -7 * weeksBefore; d < 7; ++d) events.push_back(event(weekStart + d * day + 12 * hour, 100));
    return events;
}

Backtest::Settings settings(Path path, std::optional<double> halfLife = std::nullopt, double shrinkage = 0,
                            double recencyWeight = 1) {
    return {halfLife, path, 1, shrinkage, recencyWeight};
}

} // namespace

TEST(Backtest, NothingToReplay) {
    const Backtest::Result empty{};
    EXPECT_EQ(Backtest::evaluate(steady(2), unit, utc, weekStart, weekEnd, {weekEnd, weekStart - 1}, settings(Path::bottomUp)),
              empty);
    EXPECT_EQ(Backtest::evaluate(steady(2), unit, utc, weekEnd, weekStart, {weekStart}, settings(Path::bottomUp)), empty);
}

TEST(Backtest, TrialsInTimeOrderWithRepeats) {
    const auto r = Backtest::evaluate(steady(8), unit, utc, weekStart, weekEnd,
                                      {weekStart + 3 * day, weekStart + day, weekStart + 3 * day}, settings(Path::bottomUp));
    ASSERT_EQ(r.trials.size(), 3u);
    EXPECT_EQ(r.trials[0].asOf, weekStart + day);
    EXPECT_EQ(r.trials[1].asOf, weekStart + 3 * day);
    EXPECT_EQ(r.trials[2].asOf, weekStart + 3 * day);
    for (const auto& t : r.trials) EXPECT_EQ(t.actualFinal, 700);
}

TEST(Backtest, BottomUpOnASteadyHistoryIsExact) {
    // Eight identical weeks: every weekday's typical day is 100 units at noon.
    const auto r = Backtest::evaluate(steady(8), unit, utc, weekStart, weekEnd,
                                      {weekStart, weekStart + 2.5 * day, weekStart + 6 * day}, settings(Path::bottomUp));
    ASSERT_EQ(r.trials.size(), 3u);
    for (const auto& t : r.trials) EXPECT_NEAR(t.predictedFinal, 700, 1e-9) << (t.asOf - weekStart);
    EXPECT_NEAR(r.medianAbsoluteErrorPct, 0, 1e-12);
    // Not strictly above the actual: not over-predicted.
    EXPECT_LE(r.shareOverPredicted, 1.0 / 3);
}

TEST(Backtest, RecencyWeightZeroIgnoresThePace) {
    auto events = steady(8);
    events.push_back(event(weekStart + hour, 700)); // a hot first day
    const auto bent = Backtest::evaluate(events, unit, utc, weekStart, weekEnd, {weekStart + day}, settings(Path::bottomUp));
    const auto flat = Backtest::evaluate(events, unit, utc, weekStart, weekEnd, {weekStart + day},
                                         settings(Path::bottomUp, std::nullopt, 0, 0));
    ASSERT_EQ(flat.trials.size(), 1u);
    // Used so far (800) plus the typical rest of the week (6 x 100).
    EXPECT_NEAR(flat.trials[0].predictedFinal, 1400, 1e-9);
    EXPECT_GT(bent.trials[0].predictedFinal, flat.trials[0].predictedFinal);
}

TEST(Backtest, SingleShape) {
    // The week start itself: nothing expected so far, no trial.
    EXPECT_TRUE(Backtest::evaluate(steady(4), unit, utc, weekStart, weekEnd, {weekStart}, settings(Path::singleShape)).trials.empty());
    // Four earlier weeks of the same shape: a steady week lands where it always does.
    const auto r = Backtest::evaluate(steady(4), unit, utc, weekStart, weekEnd, {weekStart + 3.75 * day},
                                      settings(Path::singleShape));
    ASSERT_EQ(r.trials.size(), 1u);
    EXPECT_NEAR(r.trials[0].predictedFinal, 700, 1e-6);

    // No history before the week and no use yet: no trial; with use so far, that use is the
    // typical week.
    std::vector<UsageEvent> thisWeekOnly{event(weekStart + 12 * hour, 100)};
    EXPECT_TRUE(Backtest::evaluate(thisWeekOnly, unit, utc, weekStart, weekEnd, {weekStart + hour}, settings(Path::singleShape))
                    .trials.empty());
    EXPECT_EQ(Backtest::evaluate(thisWeekOnly, unit, utc, weekStart, weekEnd, {weekStart + day}, settings(Path::singleShape))
                  .trials.size(),
              1u);
}

TEST(Backtest, ShrinkageAndRecencyChangeTheSingleShape) {
    auto events = steady(4);
    events.push_back(event(weekStart + 2 * hour, 300));
    const Date t = weekStart + day;
    auto predicted = [&](const Backtest::Settings& s) {
        const auto r = Backtest::evaluate(events, unit, utc, weekStart, weekEnd, {t}, s);
        return r.trials.at(0).predictedFinal;
    };
    const double plain = predicted(settings(Path::singleShape));
    EXPECT_EQ(predicted(settings(Path::singleShape, 0.0)), plain); // a half-life of 0 is off
    EXPECT_NE(predicted(settings(Path::singleShape, 86400.0)), plain);
    // Negative shrinkage scales the intensity: -0.2 gives 0.8 of its rise.
    const double shrunk = predicted(settings(Path::singleShape, std::nullopt, -0.2));
    EXPECT_LT(shrunk, plain);
}

TEST(Backtest, Summary) {
    // An empty week: errors are divided by 1e-9.
    std::vector<UsageEvent> before = steady(2);
    before.erase(std::remove_if(before.begin(), before.end(), [](const UsageEvent& e) { return e.ts >= weekStart; }),
                 before.end());
    const auto r = Backtest::evaluate(before, unit, utc, weekStart, weekEnd, {weekStart + day, weekStart + 2 * day},
                                      settings(Path::bottomUp));
    ASSERT_EQ(r.trials.size(), 2u);
    EXPECT_EQ(r.trials[0].actualFinal, 0);
    EXPECT_NEAR(r.trials[0].absoluteErrorPct, r.trials[0].predictedFinal / 1e-9, 1);
    EXPECT_EQ(r.shareOverPredicted, 1.0);
    // Two trials: the median is the upper of the two.
    EXPECT_EQ(r.medianAbsoluteErrorPct, std::max(r.trials[0].absoluteErrorPct, r.trials[1].absoluteErrorPct));
}

TEST(Backtest, CompositeNeedsAForecast) {
    EXPECT_TRUE(Backtest::evaluate({}, unit, utc, weekStart, weekEnd, {weekStart + day}, settings(Path::composite)).trials.empty());
    const auto r = Backtest::evaluate(steady(4), unit, utc, weekStart, weekEnd, {weekStart + 3.75 * day},
                                      settings(Path::composite));
    ASSERT_EQ(r.trials.size(), 1u);
    EXPECT_NEAR(r.trials[0].predictedFinal, 700, 1e-6);
}
