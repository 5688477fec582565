#pragma once

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"
#include "UsageEngine/BacktestPercentile.hpp"
#include "UsageModel/CategoryWeights.hpp"
#include "UsageModel/UsageEvent.hpp"

#include <optional>
#include <vector>

// Replays a finished week: at each sample time, rebuilds the week-end forecast from what
// was known then and scores it against what the week really came to. Errors are fractions
// of the actual final (1.0 = 100 %).
namespace brimwell::Backtest {

struct Trial {
    Date asOf;
    double predictedFinal = 0;
    double actualFinal = 0;
    double absoluteErrorPct = 0;
    bool operator==(const Trial&) const = default;
};

struct Result {
    std::vector<Trial> trials; // ascending asOf
    double medianAbsoluteErrorPct = 0;
    double p90AbsoluteErrorPct = 0;
    double medianSignedErrorPct = 0;
    double shareOverPredicted = 0;
    bool operator==(const Result&) const = default;
};

// Which forecast the replay rebuilds.
enum class Path { singleShape, composite, bottomUp };

struct Settings {
    std::optional<double> recencyHalfLife; // shape and composite recency, seconds; absent: off
    Path path = Path::bottomUp;
    double scale = 1;                      // results are log units x scale
    double shrinkage = 0;                  // pull of the shape intensities toward 1 early on
    double recencyWeight = 1;              // how far the bottom-up pace bends the rest
};

// The trials of every sample time in [completedWeekStart, completedWeekEnd) (any order,
// repeats kept) and their summary. Pure; never fails (a path that cannot forecast at a
// sample time gives no trial for it).
Result evaluate(const std::vector<UsageEvent>& events, const CategoryWeights& weights,
                const platform::TimeZone& timeZone, Date completedWeekStart, Date completedWeekEnd,
                std::vector<Date> sampleTimes, const Settings& settings);

} // namespace brimwell::Backtest
