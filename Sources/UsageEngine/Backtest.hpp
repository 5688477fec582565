#pragma once

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"
#include "UsageEngine/BacktestPercentile.hpp"
#include "UsageEngine/EventTimeline.hpp"
#include "UsageModel/CategoryWeights.hpp"
#include "UsageModel/UsageEvent.hpp"

#include <optional>
#include <span>
#include <vector>

// Scores the week-end forecast on a week that is over: at each sample time the forecast is
// rebuilt from what was known then and compared with how the week really ended. The knobs
// are those of ForecastTuning, so other settings can be scored on the same weeks. Covers all
// model classes together, in log units x a caller's scale. Nothing in the app calls it.
namespace brimwell::Backtest {

// One replayed sample time.
struct Trial {
    Date asOf;
    double predictedFinal = 0;   // the week's total as forecast at asOf
    double actualFinal = 0;      // the week's real total (the same in every trial)
    double absoluteErrorPct = 0; // |predicted - actual| / max(actual, 1e-9): 1.0 means 100 %

    bool operator==(const Trial&) const = default;
};

// The trials and their error summaries, each a fraction of the actual final like
// absoluteErrorPct; every summary is 0 without trials.
struct Result {
    std::vector<Trial> trials; // ascending asOf
    double medianAbsoluteErrorPct = 0;
    double p90AbsoluteErrorPct = 0;
    double medianSignedErrorPct = 0; // (predicted - actual) / max(actual, 1e-9)
    double shareOverPredicted = 0;   // trials with predicted > actual, over all trials

    bool operator==(const Result&) const = default;
};

// Whether the per-model-bucket composite replaces the single shape.
enum class UseComposite { no, yes };
// Whether the weekday-profile forecast is scored; it takes precedence over the composite.
enum class UseBottomUp { no, yes };

// Replays every sample time t with start <= t < end (ascending; repeats give a trial each;
// the rest are skipped) and summarises the errors against the use in [start, end).
// events: any order; recencyHalfLife (seconds, e-folding): recency weighting of the shapes,
// off when absent or not above 0; scale: result units per log unit; shrinkage: pulls the
// shape intensities towards 1 early in the week (0: only until 5 % of the typical week has
// passed; above 0: longer; below 0: a plain factor 1 + shrinkage); recencyWeight: how far the
// pace so far bends the bottom-up forecast's rest of the week. A sample time without a
// forecast (no typical week yet) gives no trial. Pure; never throws but for allocation.
Result evaluate(std::span<const UsageEvent> events, const CategoryWeights& weights,
                const platform::TimeZone& timeZone, Date completedWeekStart, Date completedWeekEnd,
                std::vector<Date> sampleTimes, std::optional<double> recencyHalfLife, UseComposite useComposite,
                double scale, double shrinkage, UseBottomUp bottomUp, double recencyWeight);
// The same over a timeline, for callers that replay many weeks of one history.
Result evaluate(const EventTimeline& events, const platform::TimeZone& timeZone, Date completedWeekStart,
                Date completedWeekEnd, std::vector<Date> sampleTimes, std::optional<double> recencyHalfLife,
                UseComposite useComposite, double scale, double shrinkage, UseBottomUp bottomUp,
                double recencyWeight);

} // namespace brimwell::Backtest
