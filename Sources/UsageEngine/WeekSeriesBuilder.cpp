/*
 * Builds the weekly chart series for one pass: observed cumulative usage in hourly steps, a
 * baseline curve, forecast curves with a cone, per-session bars and an intensity figure.
 * buildWeekSeries reads the weekly WindowCompute and picks one forecast source in a fixed order:
 * bottom-up profile, then composite, then a single shape, else recent rates. The same order
 * decides the baseline, the landings, the divisor and the intensity. Values stay cap fractions
 * when the weekly meter is anchored; otherwise they are divided into typical weeks.
 * ownAnchorScale, blockScale and scaled turn a session block's log units into cap fractions.
 */
#include "UsageEngine/Aggregator.hpp"

#include "UsageEngine/Rollups.hpp"
#include "UsageEngine/WalkLimits.hpp"
#include "UsageEngine/WeekdayProfile.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell {

namespace {

// One hour, in seconds, per actual and profile step.
constexpr TimeInterval step = 3600;
constexpr int profileLookbackWeeks = 8;
// Sums at or below this count as no usage, which keeps the divisions below from blowing up.
constexpr double unitsFloor = 1e-9;
// Lets a running sum that rounding leaves a hair under 1.0 still count as reaching the cap.
constexpr double reachSlack = 1e-9;

// Adds the what-if shares of every model class that isOpusClass accepts.
double opusShareOf(const WhatIfSpace& space) {
    double share = 0;
    for (const auto& [cls, value] : space.byFamily)
        if (isOpusClass(cls)) share += value;
    return share;
}

} // namespace

std::optional<double> Aggregator::ownAnchorScale(const SessionBlock& block, const std::vector<Anchor>& anchors,
                                                 const EventTimeline& events) {
    // The block's own anchor is its latest session anchor strictly after the block start and at or
    // before its end.
    const Anchor* own = nullptr;
    for (const auto& anchor : anchors)
        if (anchor.window == WindowKind::session5h && anchor.ts > block.start && anchor.ts <= block.end &&
            (!own || anchor.ts > own->ts))
            own = &anchor;
    if (!own) return std::nullopt;
    // Units from the block start up to the anchor, the usage that the anchor's reading covers.
    const double units = events.sumIn(block.start, own->ts);
    // A ceiling anchor means the cap was hit, so its fraction is 1. Other anchors use their
    // reading, and a missing reading becomes 0, which the next check rejects.
    const double fraction = own->kind == AnchorKind::ceiling ? 1.0 : own->usedFraction.value_or(0);
    if (!(fraction > 0) || !(units > unitsFloor)) return std::nullopt;
    // Example: a reading of 0.4 after 200 units gives 0.002 cap per unit.
    const double s = fraction / units;
    // A scale that is non-finite, zero or exactly 1 gives no own scale, and the callers fall back.
    if (!std::isfinite(s) || s == 0 || s == 1) return std::nullopt;
    return s;
}

double Aggregator::blockScale(const SessionBlock& block, const std::vector<Anchor>& anchors,
                              const EventTimeline& events, const SessionCapScale& capScale) {
    // Order: own anchor, then the learned cap scale, then 1.0, which leaves units as they are.
    if (const auto own = ownAnchorScale(block, anchors, events)) return *own;
    return capScale.scale().value_or(1.0);
}

// Every model-class value is multiplied by the same factor as usedFraction, so their proportions
// within the block stay the same.
SessionBlock Aggregator::scaled(const SessionBlock& block, double factor) {
    SessionBlock copy = block;
    copy.usedFraction *= factor;
    for (auto& [cls, value] : copy.byModelClass) value *= factor;
    return copy;
}

std::optional<WeekSeries> Aggregator::buildWeekSeries(const EventTimeline& events, const std::vector<Anchor>& anchors,
                                                      Date now, const std::vector<SessionBlock>& rawBlocks,
                                                      const SessionCapScale& capScale,
                                                      const std::optional<WindowCompute>& session5h,
                                                      const std::optional<WindowCompute>& weekly) const {
    // Without a weekly window there is nothing to chart.
    if (!weekly) return std::nullopt;
    const WindowCompute& w = *weekly;
    const Date windowStart = w.windowStart;
    // With no known reset the window ends now, so every forecast span below is empty.
    const Date windowEnd = w.resetsAt.value_or(now);
    const double u0 = w.state.used;
    const double k = w.scale;
    const Date observedEnd = std::min(windowEnd, now);

    // Actual: a merge of the time-ordered events with the hourly steps. An event exactly at
    // a step end counts in the next step; one at the observed end never counts.
    std::vector<SeriesPoint> actual{{windowStart, 0}};
    {
        // The index range of events from the window start up to the observed end; the loop below
        // only moves forward through it.
        std::size_t i = events.firstAtOrAfter(windowStart);
        const std::size_t last = events.firstAfter(observedEnd);
        double running = 0;
        Date cursor = windowStart;
        std::size_t steps = 0;
        while (cursor < observedEnd) {
            Date stepEnd = std::min(cursor + step, observedEnd);
            // At the step cap the last step runs straight to observedEnd, which ends the loop.
            if (++steps >= WalkLimits::maxHourlySteps) stepEnd = observedEnd;
            // Events are in time order, so i never rewinds and each event is added once, scaled by
            // k into the meter's units.
            for (; i < last && events.ts(i) < stepEnd; ++i) running += k * events.units(i);
            actual.push_back({stepEnd, running});
            cursor = stepEnd;
        }
    }

    // Forecast source: baseline and cone ends.
    std::vector<SeriesPoint> baselineCurve;
    double likelyLanding = 0, fastLanding = 0;
    if (w.bottomUp) {
        // Learned over eight weeks up to now with scale k, so its curve is in the weekly meter's
        // units.
        const auto profile = WeekdayProfile::learn(events, timeZone, now, profileLookbackWeeks, k);
        baselineCurve = profile.cumulative(windowStart, windowEnd, WeekdayProfile::Quantile::typical, timeZone);
        const double b = w.bottomUp->usedNow;
        // The likely landing is the bottom-up curve's value at the window end, and the fast
        // landing is the high curve's value there.
        likelyLanding = b + 1 * (BottomUpForecast::value(w.bottomUp->curve, windowEnd, b) - b);
        fastLanding = BottomUpForecast::value(w.bottomUp->high, windowEnd, b);
    } else if (w.composite) {
        const auto& components = w.composite->components;
        if (!components.empty()) {
            // The composite baseline uses the first component's share grid. At each point it adds
            // each component's typical total times its share; a component with a shorter grid adds
            // nothing past its end.
            for (std::size_t j = 0; j < components.front().shape.cumulativeShare.size(); ++j) {
                double value = 0;
                for (const auto& c : components)
                    if (j < c.shape.cumulativeShare.size()) value += c.shape.typicalTotal * c.shape.cumulativeShare[j].used;
                baselineCurve.push_back({components.front().shape.cumulativeShare[j].t, value});
            }
            for (const auto& c : components) {
                // delta is the share of a typical week still ahead between now (sNow) and the
                // window end, never negative.
                const double delta = std::max(ForecastShape::share(c.shape.cumulativeShare, windowEnd) - c.sNow, 0.0);
                likelyLanding += c.usedNow + c.shape.typicalTotal * c.shape.intensity * delta;
                fastLanding += c.usedNow + c.shape.typicalTotal * (c.shape.intensity * c.shape.coneHigh) * delta;
            }
        }
    } else if (w.shape) {
        const auto& s = *w.shape;
        for (const auto& p : s.cumulativeShare) baselineCurve.push_back({p.t, p.used * s.typicalTotal});
        // Example: share 1.0 at the end, 0.6 now, typicalTotal 0.8, intensity 1.25 and u0 0.5 give
        // a likely landing of 0.5 + 1.25 × 0.8 × 0.4 = 0.9.
        const double delta = std::max(ForecastShape::share(s.cumulativeShare, windowEnd) - w.shareNow, 0.0);
        likelyLanding = u0 + s.intensity * s.typicalTotal * delta;
        fastLanding = u0 + s.coneHigh * s.intensity * s.typicalTotal * delta;
    } else {
        // rate is k-scaled units per second over the last span, clipped to the window start, with
        // at least one second as the denominator.
        auto rate = [&](TimeInterval span) {
            const Date from = std::max(windowStart, now - span);
            const double units = events.sum(events.firstAtOrAfter(from), events.firstAfter(now));
            return k * units / std::max(now - from, 1.0);
        };
        const double r60 = rate(3600), r15 = rate(900);
        const double remaining = std::max(windowEnd - now, 0.0);
        likelyLanding = u0 + r60 * remaining;
        // The fast end takes the larger of the hourly and 15-minute rates, so a recent burst
        // widens the cone.
        fastLanding = u0 + std::max(r60, r15) * remaining;
    }

    // Regime and divisor.
    const bool anchored = w.state.confidence.anchored;
    double divisor = 0;
    if (w.bottomUp)
        divisor = w.bottomUp->typicalWeekTotal;
    else if (w.composite)
        divisor = w.composite->typicalTotal();
    else if (w.shape)
        divisor = w.shape->typicalTotal;
    else
        // Without a forecast (no known reset) the typical week is still the norm's; undivided,
        // log units would read as multiples of a typical week.
        divisor = w.norm.scaled(k);
    // Only unanchored weeks are divided; a divisor of zero or less leaves the values in raw units.
    const bool divide = !anchored && divisor > 0;
    auto norm = [&](double v) { return divide ? v / divisor : v; };
    auto normCurve = [&](std::vector<SeriesPoint> curve) {
        for (auto& p : curve) p.used = norm(p.used);
        return curve;
    };

    // Forecast curves.
    std::vector<SeriesPoint> likely, high, low;
    // Forecast curves need a known reset; without one all three stay empty.
    if (w.resetsAt) {
        if (w.bottomUp) {
            likely = normCurve(w.bottomUp->curve);
            high = normCurve(w.bottomUp->high);
            low = normCurve(w.bottomUp->low);
        } else if (w.composite && !w.composite->components.empty()) {
            const auto& components = w.composite->components;
            for (const auto& p : components.front().shape.cumulativeShare) {
                // Grid points before now are skipped, so each forecast starts at the current pass.
                if (p.t < now) continue;
                double l = 0, h = 0;
                for (const auto& c : components) {
                    const double delta = std::max(ForecastShape::share(c.shape.cumulativeShare, p.t) - c.sNow, 0.0);
                    l += c.usedNow + c.shape.typicalTotal * c.shape.intensity * delta;
                    h += c.usedNow + c.shape.typicalTotal * (c.shape.intensity * c.shape.coneHigh) * delta;
                }
                likely.push_back({p.t, norm(l)});
                high.push_back({p.t, norm(h)});
                // The low edge comes from the composite's own projection rather than from a cone
                // factor.
                low.push_back({p.t, norm(w.composite->projected(p.t, CompositeForecast::Edge::low, 1))});
            }
        } else if (w.shape) {
            const auto& s = *w.shape;
            for (const auto& p : s.cumulativeShare) {
                if (p.t < now) continue;
                const double delta = std::max(ForecastShape::share(s.cumulativeShare, p.t) - w.shareNow, 0.0);
                likely.push_back({p.t, norm(u0 + s.intensity * s.typicalTotal * delta)});
                high.push_back({p.t, norm(u0 + (s.coneHigh * s.intensity * s.typicalTotal) * delta)});
                low.push_back({p.t, norm(u0 + (s.coneLow * s.intensity * s.typicalTotal) * delta)});
            }
        }
    }

    // Session bars.
    const bool liveSession = session5h && session5h->state.confidence.anchored;
    std::vector<SessionBar> bars;
    for (const auto& b : rawBlocks) {
        SessionBar bar;
        bar.start = b.start;
        bar.end = b.end;
        // A bar's fill comes from the first basis available: the block's own anchor, then the live
        // gauge for the current block, then the learned scale, and else the raw fraction, marked
        // uncalibrated.
        if (const auto own = ownAnchorScale(b, anchors, events)) {
            bar.fillFraction = *own * b.usedFraction;
            bar.capBasis = SessionCapBasis::ownCeiling;
        } else if (b.isCurrent && liveSession) {
            bar.fillFraction = session5h->state.used;
            bar.capBasis = SessionCapBasis::liveGauge;
        } else if (const auto learned = capScale.scale()) {
            bar.fillFraction = *learned * b.usedFraction;
            bar.capBasis = SessionCapBasis::learnedScale;
        } else {
            bar.fillFraction = b.usedFraction;
            bar.capBasis = SessionCapBasis::uncalibrated;
        }
        // The block's units in the weekly meter's scale, normalised like every other charted
        // value.
        bar.weeklyCost = norm(k * b.usedFraction);
        for (const auto& [cls, value] : b.byModelClass)
            bar.byModelClass[cls] = b.usedFraction > 0 ? value / b.usedFraction : 0;
        bar.isCurrent = b.isCurrent;
        bars.push_back(std::move(bar));
    }

    // Intensity.
    double intensity = 1.0;
    bool meaningful = false;
    // Intensity is the expected landing over the profile's typical week when that week holds more
    // than the units floor.
    if (w.bottomUp && w.bottomUp->typicalWeekTotal > unitsFloor) {
        intensity = w.bottomUp->landing() / w.bottomUp->typicalWeekTotal;
        meaningful = w.bottomUp->isMeaningful;
    } else if (w.bottomUp) {
        // A profile whose typical week holds nothing (idle weeks behind a return) has no week
        // to set this one against, however many idle days it sampled; only the earlier
        // windows' norm, when it has one, does.
        const double typical = w.norm.hasTypicalCurve() ? w.norm.scaled(k) : 0.0;
        // Example: a landing of 0.6 against a norm of 0.4 gives intensity 1.5. Without a norm the
        // profile's own intensity stands, and it is never marked meaningful.
        intensity = typical > unitsFloor ? w.bottomUp->landing() / typical : w.bottomUp->intensity;
        meaningful = false;
    } else if (w.composite) {
        intensity = w.composite->intensity();
        meaningful = w.composite->isMeaningful();
    } else if (w.shape) {
        intensity = w.shape->intensity;
        meaningful = w.shape->isMeaningful;
    }

    WeekSeries series;
    series.windowStart = windowStart;
    series.windowEnd = windowEnd;
    series.now = now;
    series.usedNow = norm(u0);
    series.actual = normCurve(std::move(actual));
    series.baseline = normCurve(std::move(baselineCurve));
    series.coneLikelyEnd = {windowEnd, norm(likelyLanding)};
    series.coneFastEnd = {windowEnd, norm(fastLanding)};
    series.breaches = w.projection.willBreachBeforeReset;
    series.scale = anchored ? SeriesScale::capFraction : SeriesScale::typicalWeeks;
    series.boundaryEstimated = w.boundaryEstimated;
    // A limit line at 1.0 is only drawn when values are cap fractions.
    if (anchored) series.limitLevel = 1.0;
    series.forecastLikely = std::move(likely);
    series.forecastHigh = std::move(high);
    series.forecastLow = std::move(low);
    // By default the crossing is the projection's likely time of running empty.
    series.crossing = w.projection.likelyEmpty;
    // A week already at its cap ran out with the turn that took it there, not at every
    // pass's now.
    if (anchored && u0 >= 1.0) {
        double running = 0;
        for (std::size_t i = events.firstAtOrAfter(windowStart), end = events.firstAfter(observedEnd); i < end; ++i) {
            running += k * events.units(i);
            // The gauge's own share is the running sum at its capture, up to rounding.
            if (running >= 1.0 - reachSlack) {
                series.crossing = events.ts(i);
                break;
            }
        }
    }
    series.norm = w.norm;
    series.intensity = intensity;
    series.intensityIsMeaningful = meaningful;
    series.sessions = std::move(bars);
    series.opusShare = opusShareOf(w.whatIf);
    series.outputShare = w.whatIf.outputShare;
    // What-if figures are attached only when the window has a known reset.
    if (w.resetsAt) series.whatIf = w.whatIf;
    return series;
}

} // namespace brimwell
