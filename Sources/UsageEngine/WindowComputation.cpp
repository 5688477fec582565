/*
 * Builds the Aggregator's per-window figures. windowBounds places the window from a gauge
 * reading's reset or, failing that, the latest plausible anchor; windowInput then turns the event
 * timeline into a used fraction, rates, learned baseline, norm and forecasts, a projection and
 * what-if shares. A gauge percentage captured inside the window calibrates log units into a
 * fraction of the limit, and use after the capture is added at that scale. Every kind but
 * session5h is handled as weekly and learns history; the session window gets a flat baseline and
 * no forecast. sanitized clears implausible resets in a reading.
 */
#include "UsageEngine/Aggregator.hpp"

#include "UsageEngine/Baseline.hpp"
#include "UsageEngine/ForecastTuning.hpp"
#include "UsageEngine/ProjectionEngine.hpp"
#include "UsageEngine/Rollups.hpp"
#include "UsageEngine/WeekdayProfile.hpp"
#include "UsageEngine/WeeklyNormLearning.hpp"
#include "UsageEngine/WindowBounds.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell {

namespace {

// Below this many units before capture the calibration ratio would explode, so the scale stays 1.
constexpr double unitsFloor = 1e-9;
// Cap on the used fraction and the baseline fraction.
constexpr double maxUsed = 1.5;
constexpr TimeInterval recentSpan = 3600;
constexpr TimeInterval fastSpan = 900;
constexpr TimeInterval baselineLearningSpan = 2'419'200; // 28 days
constexpr int normLookback = 4;
constexpr int profileLookbackWeeks = 8;
constexpr double intensityFloor = 1e-9;
constexpr double baselineShareFloor = 1e-6;
// Confidence error grows by 0.1 per 172,800 s (two days) of gauge age, from 0.01 up to 0.25.
constexpr double confidenceErrorPerTwoDays = 0.1;
constexpr double freshConfidenceError = 0.01;
constexpr double maxConfidenceError = 0.25;

// Null without a reading or without an entry under the kind's status-line key.
const GaugeWindow* gaugeWindow(const std::optional<GaugeReading>& gauge, WindowKind kind) {
    if (!gauge) return nullptr;
    const auto it = gauge->windows.find(std::string(statusLineKey(kind)));
    return it == gauge->windows.end() ? nullptr : &it->second;
}

// Maps a status-line key back to its kind's nominal length; unknown keys give absent.
std::optional<TimeInterval> lengthOfKey(const std::string& key) {
    for (auto kind : allCases<WindowKind>())
        if (statusLineKey(kind) == key) return nominalDuration(kind);
    return std::nullopt;
}

// Log units of the window's events with from <= ts <= now (the rate spans include both ends).
double unitsThrough(const EventTimeline& events, Date from, Date now, EventFilter filter) {
    return events.sum(events.firstAtOrAfter(from), events.firstAfter(now), filter);
}

// The time of the first event with from <= ts < to that passes the filter; absent without one.
std::optional<Date> firstTurnIn(const EventTimeline& events, Date from, Date to, EventFilter filter) {
    for (std::size_t i = events.firstAtOrAfter(from), end = events.firstAtOrAfter(to); i < end; ++i)
        if (filter.passes(events.modelClass(i))) return events.ts(i);
    return std::nullopt;
}

// std::min and std::max pass NaN through, so it is mapped to 0 first.
double clampNaNToZero(double x, double lo, double hi) {
    if (std::isnan(x)) return 0;
    return std::min(std::max(x, lo), hi);
}

} // namespace

std::optional<GaugeReading> Aggregator::sanitized(const std::optional<GaugeReading>& gauge, Date now) {
    if (!gauge) return gauge;
    GaugeReading reading = *gauge;
    const Date capture = Date::since1970(reading.capturedAt);
    for (auto& [key, window] : reading.windows) {
        if (!window.resetsAt) continue;
        // A key naming no known kind keeps its reset untouched.
        const auto length = lengthOfKey(key);
        if (!length) continue;
        // An implausible reset is removed, so later bounds fall back to anchors or an estimate.
        if (const auto reset = plausibleReset(*window.resetsAt, capture, now, *length))
            window.resetsAt = reset->secondsSince1970();
        else
            window.resetsAt.reset();
    }
    return reading;
}

Aggregator::Bounds Aggregator::windowBounds(WindowKind kind, const std::optional<GaugeReading>& gauge, Date now,
                                            const std::vector<Anchor>& anchors) {
    const TimeInterval length = nominalDuration(kind);
    // A plausible gauge reset wins and the bounds are marked not estimated.
    if (const GaugeWindow* window = gaugeWindow(gauge, kind); window && window->resetsAt) {
        if (const auto given = plausibleReset(*window->resetsAt, Date::since1970(gauge->capturedAt), now, length)) {
            const Date reset = rollForward(*given, now, length);
            return {reset - length, reset, false};
        }
    }
    const Anchor* latest = nullptr;
    std::optional<Date> latestReset;
    for (const auto& anchor : anchors) {
        if (anchor.window != kind || !anchor.resetsAt) continue;
        const auto reset = plausibleReset(anchor.resetsAt->secondsSince1970(), anchor.ts, now, length);
        if (!reset) continue;
        // The most recently reported anchor wins, not the latest reset; on a tie of ts the first
        // stays.
        if (!latest || anchor.ts > latest->ts) {
            latest = &anchor;
            latestReset = reset;
        }
    }
    // Without any reset the window is taken as ending now, with no known reset.
    if (!latest) return {now - length, std::nullopt, true};
    const Date reset = rollForward(*latestReset, now, length);
    return {reset - length, reset, true};
}

Aggregator::BurnShares Aggregator::burnShares(const EventTimeline& events, Date from, Date to, OpusOnly opusOnly) {
    const CategoryWeights& w = events.weights();
    std::map<ModelClass, double> totals;
    double total = 0, output = 0;
    for (std::size_t i = events.firstAtOrAfter(from), end = events.firstAtOrAfter(to); i < end; ++i) {
        const ModelClass cls = events.modelClass(i);
        if (opusOnly == OpusOnly::yes && !isOpusClass(cls)) continue;
        const double units = events.units(i);
        totals[cls] += units;
        total += units;
        // Output share counts weighted output tokens scaled by the class multiplier, against total
        // units.
        output += w.output * static_cast<double>(events.event(i).output) * w.multiplier(cls);
    }
    BurnShares shares;
    if (total > 0) {
        // Example: 30 of 120 units in one class gives 0.25; with no units the shares stay default.
        for (const auto& [cls, units] : totals) shares.byFamily[cls] = units / total;
        shares.output = output / total;
    }
    return shares;
}

Aggregator::WindowCompute Aggregator::windowInput(WindowKind kind, const EventTimeline& events,
                                                  const std::optional<GaugeReading>& gauge,
                                                  const std::vector<Anchor>& anchors, Date now,
                                                  std::optional<Date> earliestEvent,
                                                  const SessionCapScale& capScale) const {
    const bool weekly = kind != WindowKind::session5h;
    const OpusOnly opusOnly = kind == WindowKind::weeklyOpus ? OpusOnly::yes : OpusOnly::no;
    const EventFilter filter{opusOnly, std::nullopt};
    const TimeInterval length = nominalDuration(kind);

    // 1. Bounds.
    const Bounds bounds = windowBounds(kind, gauge, now, anchors);
    const Date start = bounds.start;
    const std::optional<Date> resetsAt = bounds.resetsAt;

    // 2. Gauge anchoring.
    std::optional<double> pct;
    Date captured = now;
    if (gauge) {
        captured = Date::since1970(gauge->capturedAt);
        if (const GaugeWindow* window = gaugeWindow(gauge, kind)) pct = window->usedPercentage;
    }
    // A reading captured before the window start or after now cannot describe this window, so its
    // percentage is not used.
    const bool anchored = pct && start <= captured && captured <= now;

    // 3-5. Units, calibration scale, used fraction.
    const double total = events.sumIn(start, now, filter);
    double scale = 1, before = 0;
    if (anchored) {
        before = events.sumIn(start, captured, filter);
        if (*pct / 100 > 0 && before > unitsFloor) {
            // Example: 40 % at capture over 200 units before it gives 0.002 per unit.
            const double q = (*pct / 100) / before;
            if (std::isfinite(q) && q > 0) scale = q;
        }
    }
    if (kind == WindowKind::session5h) {
        // For the session window a cap scale, when present, replaces the gauge calibration.
        if (const auto capScaleValue = capScale.scale()) scale = *capScaleValue;
    }
    // Example: anchored at 0.4 with 50 units since capture at 0.002 gives 0.5; unanchored it is
    // all units times scale.
    const double u = anchored ? *pct / 100 + std::max(total - before, 0.0) * scale : total * scale;
    const double used = std::max(std::min(u, maxUsed), 0.0);

    // 6. Rates.
    auto rateOver = [&](TimeInterval span) {
        // Example: 600 s into the window, the 3,600 s span starts at the window start and divides
        // by 600 s; the 1 s floor covers now equal to start.
        const Date from = std::max(start, now - span);
        const TimeInterval elapsed = now - from;
        return scale * unitsThrough(events, from, now, filter) / std::max(elapsed, 1.0);
    };
    const double recentRate = rateOver(recentSpan);
    const double fastRate = rateOver(fastSpan);

    // 7. Baseline.
    const Baseline baseline =
        weekly ? Baseline::learn(events, timeZone, start - baselineLearningSpan, start, opusOnly, std::nullopt)
               : Baseline(std::vector<double>(Baseline::hoursPerWeek, 1.0 / Baseline::hoursPerWeek), timeZone);
    const double baselineRateWeekly = baseline.rate(now, kind);

    // 8. Norm.
    const WeeklyNorm norm =
        weekly ? WeeklyNormLearning::learn(events, start, length, now, normLookback, opusOnly, std::nullopt, earliestEvent)
               : WeeklyNorm::empty();

    // A window the status line shows at its limit uses nothing more before its reset: the
    // lockout stops it, so it lands where it stands. Uncalibrated use in log units says
    // nothing of the limit.
    const bool spent = anchored && used >= 1;

    // 9. Bottom-up forecast.
    std::optional<BottomUpForecast> bottomUp;
    if (weekly && resetsAt && ForecastTuning::useBottomUpForecast) {
        const auto bucket = opusOnly == OpusOnly::yes ? std::optional(ModelBucket::opusClass) : std::nullopt;
        // Learned with the calibration scale, so day levels are fractions of the limit.
        const auto profile = WeekdayProfile::learn(events, timeZone, now, profileLookbackWeeks, scale, bucket);
        bottomUp = BottomUpForecast::make(profile, used, start, *resetsAt, now, timeZone,
                                          ForecastTuning::defaultRecencyWeight, std::nullopt,
                                          firstTurnIn(events, start, now, filter));
        if (bottomUp && spent) bottomUp->holdAtUsed();
    }

    // 10. Shape forecasts, the fallback.
    std::optional<ForecastShape> shape;
    std::optional<CompositeForecast> composite;
    double shareNow = 0;
    // Shape forecasts run only when there is no bottom-up forecast, either because tuning turns it
    // off or make gives none.
    if (weekly && resetsAt && !bottomUp) {
        const auto bucket = opusOnly == OpusOnly::yes ? std::optional(ModelBucket::opusClass) : std::nullopt;
        const auto actual = Rollups::hourlyCumulative(events, start, now, scale, bucket);
        shape = ForecastShape::make(baseline, norm, scale, start, *resetsAt, now, used, actual,
                                    ForecastTuning::defaultRecencyHalfLife, ForecastTuning::defaultIntensityShrinkage);
        if (kind == WindowKind::weeklyAll)
            composite = CompositeForecast::make(events, timeZone, start, *resetsAt, now, scale, earliestEvent,
                                                ForecastTuning::defaultRecencyHalfLife,
                                                ForecastTuning::defaultIntensityShrinkage);
        if (shape) shareNow = ForecastShape::share(shape->cumulativeShare, now);
    }

    // 11-12. Elapsed fraction, baseline fraction and pace.
    const double elapsedFraction = clampNaNToZero((now - start) / length, 0, 1);
    double baselineFraction, paceVsBaseline;
    if (bottomUp) {
        // Intensity is floored at 1e-9 so the division stays finite.
        baselineFraction = std::min(used / (bottomUp->intensity < intensityFloor ? intensityFloor : bottomUp->intensity), maxUsed);
        paceVsBaseline = bottomUp->intensity;
    } else if (composite) {
        baselineFraction = std::min(composite->expectedSoFar(), maxUsed);
        paceVsBaseline = composite->intensity();
    } else if (shape) {
        baselineFraction = std::min(shareNow * shape->typicalTotal, maxUsed);
        paceVsBaseline = shape->intensity;
    } else {
        baselineFraction = baseline.expectedElapsedShare(start, now, kind);
        // The 1e-6 floor keeps pace finite right after the window starts.
        paceVsBaseline = used / std::max(baselineFraction, baselineShareFloor);
    }

    // 13. Confidence.
    Confidence confidence = Confidence::unknown();
    if (anchored) {
        // Example: a one-day-old reading gives 86,400 / 172,800 x 0.1 + 0.01 = 0.06; the 0.25 cap
        // is reached after 4.8 days.
        const double age = std::max(now - captured, 0.0);
        confidence = {true, age,
                      std::min(age / 172'800 * confidenceErrorPerTwoDays + freshConfidenceError, maxConfidenceError)};
    }

    // 14. Meter.
    const WindowState state{kind, used, start, resetsAt, elapsedFraction, baselineFraction, paceVsBaseline, confidence};

    // 15. Projection.
    Projection projection{kind, std::nullopt, std::nullopt, used, false};
    // Without a reset nothing is projected and the end stays at the current used fraction.
    if (resetsAt) {
        double baselineRate = baselineRateWeekly;
        // The session's baseline is its own average rate since the window start.
        if (kind == WindowKind::session5h) baselineRate = now - start > 0 ? used / (now - start) : 0;
        projection = ProjectionEngine::project(kind, used, now, resetsAt, recentRate, baselineRate, fastRate, shape,
                                               shareNow, composite, elapsedFraction, bottomUp);
        if (spent) projection.endFraction = used;
    }

    // 16. What-if space.
    const BurnShares shares = burnShares(events, start, now, opusOnly);
    const auto effort = Rollups::byEffort(events, start, now);
    WhatIfSpace whatIf;
    whatIf.byFamily = shares.byFamily;
    // Multipliers are filled for every class, including classes absent from byFamily.
    for (auto cls : allCases<ModelClass>()) whatIf.familyMultiplier[cls] = weights.multiplier(cls);
    whatIf.outputShare = shares.output;
    whatIf.effortMix = effort.mix;
    whatIf.currentEffort = effort.dominant;
    whatIf.effortMultiplier = CategoryWeights::effortOutputPriors();

    return {state, projection, scale, shape, composite, shareNow, norm, start, resetsAt, bounds.estimated, whatIf, bottomUp};
}

} // namespace brimwell
