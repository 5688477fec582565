/*
 * Replays a finished week at chosen sample times, forecasting its final total from what was known
 * at each time and scoring that against the real total. evaluate wraps the timeline in a Week and
 * picks one of three forecasters for every sample: the weekday-profile bottom-up one, the
 * per-bucket composite, or a single ForecastShape. summarise then reduces the trials to median,
 * 90th-percentile and signed errors, plus the share that was over-predicted. The shrinkage knob is
 * split in two: rampedShrinkage goes into the shape builders, and adjustedIntensity is applied to
 * what they return.
 */
#include "UsageEngine/Backtest.hpp"

#include "UsageEngine/Baseline.hpp"
#include "UsageEngine/CompositeForecast.hpp"
#include "UsageEngine/ForecastShape.hpp"
#include "UsageEngine/LocalClock.hpp"
#include "UsageEngine/Rollups.hpp"
#include "UsageEngine/WeekdayProfile.hpp"
#include "UsageEngine/WeeklyNormLearning.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell::Backtest {

namespace {

// Smallest divisor for relative errors, which keeps them finite for a week with no use. It is also
// the expected burn below which pace counts as unknown.
constexpr double kFloor = 1e-9;
// Number of earlier weeks the weekly norm may walk back over.
constexpr int kNormWindows = 4;
// Weeks of history behind the weekday profile.
constexpr int kProfileWeeks = 8;

// Holds references, so it must not outlive the timeline and zone handed to evaluate.
struct Week {
    const EventTimeline& events;
    const platform::TimeZone& timeZone;
    Date start;
    Date end;
    double scale;
};

// A negative shrinkage is a plain factor on the intensity, with no ramp; the shape services
// know only the ramp, so they get 0 and the factor goes on their unshrunk intensity.
double adjustedIntensity(const ForecastShape& shape, double shrinkage) {
    // With shrinkage -0.2 and rawIntensity 1.5 this gives 1.2. With any other shrinkage the
    // shape's own, already ramped, intensity is used.
    return shrinkage < 0 ? shape.rawIntensity * (1 + shrinkage) : shape.intensity;
}

double rampedShrinkage(double shrinkage) { return shrinkage < 0 ? 0 : shrinkage; }

std::optional<double> singleShape(const Week& w, Date t, std::optional<double> recencyHalfLife, double shrinkage) {
    double length = w.end - w.start;
    // The week's burn from its start up to t, in result units.
    double usedNow = w.scale * w.events.sumIn(w.start, t);
    auto actual = Rollups::hourlyCumulative(w.events, w.start, t, w.scale, std::nullopt);
    // The baseline is learned over the four week-lengths that end at the week start, so none of
    // the replayed week feeds it.
    Baseline baseline =
        Baseline::learn(w.events, w.timeZone, w.start - 4.0 * length, w.start, OpusOnly::no, std::nullopt);
    // The norm's walk stops at the first earlier week the history covers only in part, and
    // falls back on the use so far when no earlier week had any use.
    WeeklyNorm norm = WeeklyNormLearning::learn(w.events, w.start, length, t, kNormWindows, OpusOnly::no,
                                                std::nullopt, w.events.earliest());
    auto shape = ForecastShape::make(baseline, norm, w.scale, w.start, w.end, t, usedNow, actual, recencyHalfLife,
                                     rampedShrinkage(shrinkage));
    if (!shape) return std::nullopt;
    // Projects from the use at t to the week end with the possibly refactored intensity.
    return shape->projected(usedNow, shape->share(t), w.end, adjustedIntensity(*shape, shrinkage));
}

std::optional<double> composite(const Week& w, Date t, std::optional<double> recencyHalfLife, double shrinkage) {
    auto forecast = CompositeForecast::make(w.events, w.timeZone, w.start, w.end, t, w.scale, w.events.earliest(),
                                            recencyHalfLife, rampedShrinkage(shrinkage));
    if (!forecast) return std::nullopt;
    // Every component gets the same negative-shrinkage factor as the single shape does.
    for (auto& c : forecast->components) c.shape.intensity = adjustedIntensity(c.shape, shrinkage);
    return forecast->projected(w.end, CompositeForecast::Edge::likely, 1);
}

double bottomUp(const Week& w, Date t, double recencyWeight) {
    // The profile is learned from the eight weeks up to t, in result units through w.scale.
    WeekdayProfile profile = WeekdayProfile::learn(w.events, w.timeZone, t, kProfileWeeks, w.scale);
    double usedNow = w.scale * w.events.sumIn(w.start, t);
    LocalClock clock(w.timeZone);
    // Nothing is expected at or before the week start.
    double expectedSoFar =
        t > w.start ? profile.expectedBurn(w.start, t, WeekdayProfile::Quantile::typical, clock) : 0.0;
    // Pace is actual use over typical use so far, and 1 (no bend) when nothing was expected.
    double pace = expectedSoFar > kFloor ? usedNow / expectedSoFar : 1.0;
    double length = w.end - w.start;
    // The elapsed fraction of the week, clamped to 0..1. For a week shorter than one second, the
    // raw seconds are clamped instead.
    double elapsed = std::clamp(length >= 1 ? (t - w.start) / length : t - w.start, 0.0, 1.0);
    // With pace 1.5, recencyWeight 0.5 and elapsed 0.4: 0.5 × 0.5 × 0.4 + 1 = 1.1, so the rest of
    // the week is scaled by 1.1. The bend never drops below 0.
    double bend = std::max((pace - 1) * recencyWeight * elapsed + 1, 0.0);
    // The curve never falls, so its last point is the expected rest of the week.
    auto rest = profile.cumulative(t, w.end, WeekdayProfile::Quantile::typical, w.timeZone);
    return usedNow + bend * rest.back().used;
}

Result summarise(std::vector<Trial> trials) {
    Result result;
    std::vector<double> absolute;
    std::vector<double> signedErrors;
    std::size_t over = 0;
    for (const Trial& trial : trials) {
        absolute.push_back(trial.absoluteErrorPct);
        // Positive means over-predicted, taken relative to the actual total floored at 1e-9.
        signedErrors.push_back((trial.predictedFinal - trial.actualFinal) / std::max(trial.actualFinal, kFloor));
        if (trial.predictedFinal > trial.actualFinal) ++over;
    }
    // percentile gives 0 on an empty list, so every summary is 0 without trials.
    result.medianAbsoluteErrorPct = percentile(absolute, 0.5);
    result.p90AbsoluteErrorPct = percentile(absolute, 0.9);
    result.medianSignedErrorPct = percentile(signedErrors, 0.5);
    result.shareOverPredicted =
        trials.empty() ? 0.0 : static_cast<double>(over) / static_cast<double>(trials.size());
    result.trials = std::move(trials);
    return result;
}

} // namespace

Result evaluate(std::span<const UsageEvent> events, const CategoryWeights& weights,
                const platform::TimeZone& timeZone, Date completedWeekStart, Date completedWeekEnd,
                std::vector<Date> sampleTimes, std::optional<double> recencyHalfLife, UseComposite useComposite,
                double scale, double shrinkage, UseBottomUp bottomUp, double recencyWeight) {
    // Builds the timeline once and hands over to the timeline overload.
    return evaluate(EventTimeline(events, weights), timeZone, completedWeekStart, completedWeekEnd,
                    std::move(sampleTimes), recencyHalfLife, useComposite, scale, shrinkage, bottomUp, recencyWeight);
}

Result evaluate(const EventTimeline& events, const platform::TimeZone& timeZone, Date completedWeekStart,
                Date completedWeekEnd, std::vector<Date> sampleTimes, std::optional<double> recencyHalfLife,
                UseComposite useComposite, double scale, double shrinkage, UseBottomUp useBottomUp,
                double recencyWeight) {
    Week week{events, timeZone, completedWeekStart, completedWeekEnd, scale};
    // The week's real total, the same for every trial.
    double actualFinal = scale * events.sumIn(week.start, week.end);
    double divisor = std::max(actualFinal, kFloor);

    // Only times inside the week are kept before sorting: a NaN time would break the order.
    std::erase_if(sampleTimes, [&](Date t) { return !(week.start <= t && t < week.end); });
    // After the filter, every time is a real number inside the week. Repeated times stay as
    // separate trials.
    std::stable_sort(sampleTimes.begin(), sampleTimes.end());

    std::vector<Trial> trials;
    for (Date t : sampleTimes) {
        std::optional<double> predicted;
        // The bottom-up forecaster always gives a value. Only the shape-based forecasters can give
        // none.
        if (useBottomUp == UseBottomUp::yes) predicted = bottomUp(week, t, recencyWeight);
        else if (useComposite == UseComposite::yes) predicted = composite(week, t, recencyHalfLife, shrinkage);
        else predicted = singleShape(week, t, recencyHalfLife, shrinkage);
        if (!predicted) continue;
        // Predicted 120 against actual 100 gives 0.2.
        trials.push_back({t, *predicted, actualFinal, std::abs(*predicted - actualFinal) / divisor});
    }
    return summarise(std::move(trials));
}

} // namespace brimwell::Backtest
