/*
 * Replays a finished week by rebuilding, at each sample time, one of three week-end forecasts and
 * scoring it against the week's real total. evaluate builds one EventTimeline and one Week that
 * holds the window, its length and the earliest event. It then sorts the sample times, skips those
 * outside the window and asks Week for the chosen path. Each path returns a predicted final in log
 * units times settings.scale, and a path that returns nothing gives no trial. The summary takes
 * percentiles of the absolute and signed errors, each divided by the actual final.
 */
#include "UsageEngine/ForecastBacktest.hpp"

#include "UsageEngine/Baseline.hpp"
#include "UsageEngine/CompositeForecast.hpp"
#include "UsageEngine/EventTimeline.hpp"
#include "UsageEngine/ForecastShape.hpp"
#include "UsageEngine/Rollups.hpp"
#include "UsageEngine/WeekdayProfile.hpp"
#include "UsageEngine/WeeklyNormLearning.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell::Backtest {

namespace {

// Spacing of the points on the baseline's cumulative share curve: one per hour.
constexpr TimeInterval curveStep = 3600;
// Up to four earlier windows of the week's length feed both the baseline and the typical total.
constexpr int normWindows = 4;
constexpr int profileLookbackWeeks = 8;
// Smallest typical, expected or actual use that counts as nonzero; it also keeps every division
// away from 0.
constexpr double floorValue = 1e-9;
constexpr double shrinkageRamp = 0.05;

// Holds references only, so a Week must not outlive the timeline, zone and settings passed to
// evaluate.
struct Week {
    const EventTimeline& events;
    const platform::TimeZone& timeZone;
    Date start, end;
    TimeInterval length;
    std::optional<Date> earliest;
    const Settings& settings;

    double useIn(Date a, Date b) const { return events.sumIn(a, b); }

    // Computes the single-shape forecast inline. The typical total is the median use of the prior
    // windows that had any use, or this week's own use so far when none did.
    std::optional<double> singleShape(Date t) const {
        const double scale = settings.scale;
        const double usedNow = scale * useIn(start, t);
        const auto actual = Rollups::hourlyCumulative(events, start, t, scale, std::nullopt);
        const Baseline baseline = Baseline::learn(events, timeZone, start - normWindows * length, start, OpusOnly::no,
                                                  std::nullopt);
        std::vector<double> samples;
        for (int k = 1; k <= normWindows; ++k) {
            const Date from = start - k * length;
            // Once a prior window starts before the first event, neither it nor any older window
            // is counted.
            if (earliest && from < *earliest) break;
            const double use = useIn(from, start - (k - 1) * length);
            if (use > 0) samples.push_back(use);
        }
        // For example, prior windows using 120, 0, 80 and 100 give samples 120, 80 and 100, and a
        // median of 100.
        const double rawTypical = samples.empty() ? useIn(start, t) : WeeklyNormLearning::median(samples);
        const double typical = scale * rawTypical;
        if (!(typical > floorValue)) return std::nullopt;

        const auto curve = baseline.cumulativeShareCurve(start, end, curveStep);
        const double sNow = ForecastShape::share(curve, t);
        if (!(typical * sNow > floorValue)) return std::nullopt;
        // Use so far against what a typical week had used by t. For example, usedNow 30 with
        // typical 100 and sNow 0.25 gives 1.2.
        double intensity = usedNow / (typical * sNow);

        const auto& halfLife = settings.recencyHalfLife;
        if (halfLife && *halfLife > 0 && actual.size() > 1) {
            double du = 0, ds = 0;
            for (std::size_t i = 1; i < actual.size(); ++i) {
                const auto& a = actual[i - 1];
                const auto& b = actual[i];
                // A step ending one half-life before t weighs 1/e, and a step ending after t
                // weighs 1.
                const double w = std::exp(-std::max(t - b.t, 0.0) / *halfLife);
                du += (b.used - a.used) * w;
                ds += typical * (ForecastShape::share(curve, b.t) - ForecastShape::share(curve, a.t)) * w;
            }
            if (ds > floorValue) intensity = du / ds;
        }

        const double shrinkage = settings.shrinkage;
        const double c = std::min(std::max(sNow, 0.0), 1.0);
        // The ramp reaches 1 once 5 % of the typical share has elapsed. For example, sNow 0.02
        // gives 0.4, so adjusted = 0.4 x intensity + 0.6.
        const double ramp = std::min(c / shrinkageRamp, 1.0);
        const double weight = shrinkage > 0 ? std::min(ramp, std::pow(c, shrinkage)) : ramp;
        // A negative shrinkage instead scales the intensity by (1 + shrinkage) at every sample
        // time.
        const double adjusted = shrinkage >= 0 ? intensity * weight + (1 - weight) : intensity * (1 + shrinkage);
        // Adds the typical use still due from t to the window end, scaled by the adjusted
        // intensity; the max keeps that remainder from going below 0.
        return usedNow + typical * adjusted * std::max(ForecastShape::share(curve, end) - ForecastShape::share(curve, t), 0.0);
    }

    std::optional<double> composite(Date t) const {
        const auto forecast = CompositeForecast::make(events, timeZone, start, end, t, settings.scale, earliest,
                                                      settings.recencyHalfLife, settings.shrinkage);
        if (!forecast) return std::nullopt;
        double predicted = 0;
        // Each component contributes its own use so far plus its remaining share, scaled by its
        // typical total and intensity.
        for (const auto& c : forecast->components)
            predicted += c.usedNow + c.shape.typicalTotal * c.shape.intensity *
                                         std::max(ForecastShape::share(c.shape.cumulativeShare, end) - c.sNow, 0.0);
        return predicted;
    }

    double bottomUp(Date t) const {
        const auto profile = WeekdayProfile::learn(events, timeZone, t, profileLookbackWeeks, settings.scale);
        const double usedNow = settings.scale * useIn(start, t);
        const double expected = t > start ? profile.expectedBurn(start, t, WeekdayProfile::Quantile::typical, timeZone) : 0;
        // The pace is 1 when the profile expects no use yet, so the rest of the profile is then
        // left unbent.
        const double pace = expected > floorValue ? usedNow / expected : 1;
        const TimeInterval span = end - start;
        // For a window shorter than one second the raw seconds stand in for the fraction, and the
        // result is clamped to [0, 1].
        const double elapsed = std::min(std::max(span >= 1 ? (t - start) / span : t - start, 0.0), 1.0);
        // The bend grows with elapsed time. For example, pace 1.5 with recencyWeight 1 at half the
        // week gives 1.25; the max keeps a slow pace from predicting negative use.
        const double bend = std::max((pace - 1) * settings.recencyWeight * elapsed + 1, 0.0);
        const auto rest = profile.cumulative(t, end, WeekdayProfile::Quantile::typical, timeZone);
        return usedNow + bend * (rest.empty() ? 0 : rest.back().used);
    }
};

} // namespace

Result evaluate(const std::vector<UsageEvent>& events, const CategoryWeights& weights,
                const platform::TimeZone& timeZone, Date completedWeekStart, Date completedWeekEnd,
                std::vector<Date> sampleTimes, const Settings& settings) {
    const EventTimeline timeline(events, weights);
    const Week week{timeline, timeZone, completedWeekStart, completedWeekEnd, completedWeekEnd - completedWeekStart,
                    timeline.earliest(), settings};
    const double actualFinal = settings.scale * week.useIn(completedWeekStart, completedWeekEnd);
    // A week with no use still divides by 1e-9 rather than 0.
    const double divisor = std::max(actualFinal, floorValue);

    // Sorting keeps the trials in ascending asOf, and repeated times stay as separate trials.
    std::stable_sort(sampleTimes.begin(), sampleTimes.end());
    Result result;
    for (const Date t : sampleTimes) {
        // The negated test also drops a NaN sample time.
        if (!(t >= completedWeekStart && t < completedWeekEnd)) continue;
        std::optional<double> predicted;
        switch (settings.path) {
        case Path::bottomUp: predicted = week.bottomUp(t); break;
        case Path::composite: predicted = week.composite(t); break;
        case Path::singleShape: predicted = week.singleShape(t); break;
        }
        if (!predicted) continue;
        result.trials.push_back({t, *predicted, actualFinal, std::fabs(*predicted - actualFinal) / divisor});
    }

    std::vector<double> absolute, signedErrors;
    std::size_t over = 0;
    for (const auto& trial : result.trials) {
        absolute.push_back(trial.absoluteErrorPct);
        // The signed error is positive when the forecast was too high.
        signedErrors.push_back((trial.predictedFinal - trial.actualFinal) / divisor);
        if (trial.predictedFinal > trial.actualFinal) ++over;
    }
    result.medianAbsoluteErrorPct = percentile(absolute, 0.5);
    result.p90AbsoluteErrorPct = percentile(absolute, 0.9);
    result.medianSignedErrorPct = percentile(signedErrors, 0.5);
    result.shareOverPredicted = result.trials.empty() ? 0 : static_cast<double>(over) / result.trials.size();
    return result;
}

} // namespace brimwell::Backtest
