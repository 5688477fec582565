// Replays finished weeks of a heavy synthetic year and prints how far each forecast's
// week-end landing was off, at several points of the week. A plain linear projection of
// the use so far is the yardstick. Measures; asserts nothing.

#include "HeavyHistory.hpp"

#include "UsageEngine/BacktestPercentile.hpp"
#include "UsageEngine/EventTimeline.hpp"
#include "UsageEngine/ForecastBacktest.hpp"
#include "UsageEngine/ForecastTuning.hpp"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

using namespace brimwell;

int main() {
    constexpr double day = 86400, week = 7 * day;
    constexpr int weeks = 30;
    const std::vector<double> daysIn{0.5, 1, 2, 3, 4, 5, 6};
    // A fixed end makes the generated year and the replayed weeks the same on every run.
    const Date end = Date::since1970(1'800'000'000);
    const auto history = bench::makeHeavyHistory(1'000'000, end);
    const auto weights = CategoryWeights::priors(1e-7);
    const auto zone = *platform::TimeZone::named("Europe/Berlin");
    // The timeline gives each week's actual total and the linear yardstick; `Backtest::evaluate`
    // is handed the raw events instead.
    const EventTimeline timeline(history.events, weights);

    struct Method {
        std::string name;
        std::optional<Backtest::Path> path;
    };
    // The linear yardstick has no backtest path; its empty `path` sends it down the inline branch
    // below.
    const std::vector<Method> methods{{"single shape", Backtest::Path::singleShape},
                                      {"composite", Backtest::Path::composite},
                                      {"bottom-up", Backtest::Path::bottomUp},
                                      {"linear", std::nullopt}};
    // errors[method][point] over the weeks
    std::map<std::string, std::map<double, std::vector<double>>> errors;

    for (int k = 1; k <= weeks; ++k) {
        // Week 1 ends two days before `end` and each later `k` steps back one more week, so 30
        // weeks are replayed, with week 1 covering end − 9 days to end − 2 days.
        const Date weekEnd = end - 2 * day - (k - 1) * week;
        const Date weekStart = weekEnd - week;
        std::vector<Date> samples;
        for (double d : daysIn) samples.push_back(weekStart + d * day);
        const double actual = timeline.sumIn(weekStart, weekEnd);
        for (const auto& method : methods) {
            if (!method.path) {
                for (double d : daysIn) {
                    const double soFar = timeline.sumIn(weekStart, weekStart + d * day);
                    // Use so far is stretched to seven days and compared to the real total; the
                    // 1e-9 floor keeps an empty week from dividing by zero. Example: 10 units by
                    // day 2 predicts 35; against an actual 40 the error is 0.125.
                    errors[method.name][d].push_back(std::fabs(soFar * 7 / d - actual) / std::max(actual, 1e-9));
                }
                continue;
            }
            Backtest::Settings settings;
            settings.path = *method.path;
            settings.recencyHalfLife = ForecastTuning::defaultRecencyHalfLife;
            settings.shrinkage = ForecastTuning::defaultIntensityShrinkage;
            settings.recencyWeight = ForecastTuning::defaultRecencyWeight;
            const auto result = Backtest::evaluate(history.events, weights, zone, weekStart, weekEnd, samples, settings);
            // Trials are keyed by days into the week worked out from their `asOf`, so they land in
            // the same columns as the `daysIn` sample points.
            for (const auto& trial : result.trials)
                errors[method.name][(trial.asOf - weekStart) / day].push_back(trial.absoluteErrorPct);
        }
    }

    std::printf("Week-end forecast error over %d finished weeks (%zu events), |predicted - actual| / actual\n", weeks,
                history.events.size());
    std::printf("%-19s", "days into week");
    for (double d : daysIn) std::printf("  %11.1f", d);
    std::printf("\n");
    for (const auto& method : methods) {
        for (const char* stat : {"median", "p90"}) {
            std::printf("%-12s %-6s", method.name.c_str(), stat);
            for (double d : daysIn) {
                const auto& xs = errors[method.name][d];
                // The row label picks the percentile: 0.5 for the median row, 0.9 for the p90 row.
                const double p = std::string(stat) == "median" ? 0.5 : 0.9;
                // A point with no trials prints a dash instead of a percentile.
                if (xs.empty())
                    std::printf("  %11s", "-");
                else
                    std::printf("  %10.1f%%", 100 * Backtest::percentile(xs, p));
            }
            std::printf("\n");
        }
    }
    return 0;
}
