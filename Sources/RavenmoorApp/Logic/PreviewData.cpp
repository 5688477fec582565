/*
 * Builds one fixed, made-up over-pace snapshot around `now`: three meters, a verdict, projections,
 * six past session blocks, a week series with actual, baseline and three forecast curves, a model
 * split, 42 calendar days and a recommendation. Every time is an offset in seconds from `now`, so
 * the picture follows the clock, and only the day cells depend on `zone`. The helpers meter and
 * block fill the fields that repeat.
 */
#include "RavenmoorApp/Logic/PreviewData.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell::PreviewData {

namespace {

// Seconds in a week (7·86400) and in a five-hour session (5·3600).
constexpr double week = 604800;
constexpr double sessionLength = 18000;

WindowState meter(WindowKind kind, double used, Date start, Date resetsAt, double elapsed) {
    WindowState m;
    m.kind = kind;
    m.used = used;
    m.windowStart = start;
    m.resetsAt = resetsAt;
    m.elapsedFraction = elapsed;
    // Baseline equals elapsed, so pace is used ÷ elapsed: the Opus meter gives 0.74 ÷ 0.41 ≈ 1.80.
    // Every call passes a nonzero elapsed share.
    m.baselineFraction = elapsed;
    m.paceVsBaseline = used / elapsed;
    m.confidence = Confidence{true, 120.0, 0.03};
    return m;
}

SessionBlock block(Date now, double ago, double used, ModelClass cls, bool current) {
    const Date start = now - ago;
    // Each block lasts one session length from its start, and its single class entry holds the
    // block's whole use.
    return SessionBlock{start, start + sessionLength, used, {{cls, used}}, current};
}

} // namespace

UsageSnapshot overPace(Date now, const platform::TimeZone& zone) {
    // The week began 0.41 of a week ago, matching the 0.41 elapsed share given to both weekly
    // meters.
    const Date weekStart = now - 0.41 * week;
    const Date weeklyReset = now + 255600;
    const Date windowEnd = now + 356832;

    UsageSnapshot s;
    s.generatedAt = now;
    s.meters = {
        meter(WindowKind::weeklyOpus, 0.74, weekStart, weeklyReset, 0.41),
        meter(WindowKind::weeklyAll, 0.58, weekStart, weeklyReset, 0.41),
        meter(WindowKind::session5h, 0.14, now - 2160, now + 4.4 * 3600, 0.12),
    };
    s.binding = WindowKind::weeklyOpus;
    s.verdict = Verdict{"Opus dry in ~14h", Consequence::downgradeToSonnet, Severity::amber,
                        "Drops to Sonnet-only, then resets in 3d. Weekly lockout not projected."};
    s.projections = {
        Projection{WindowKind::weeklyOpus, now + 32400, now + 50400, 1.15, true},
        Projection{WindowKind::weeklyAll, now + 93600, now + 108000, 0.95, false},
        Projection{WindowKind::session5h, std::nullopt, std::nullopt, 0.5, false},
    };
    // The binding projection is the first one, the Opus one, matching `binding` above.
    s.bindingProjection = s.projections.front();
    s.weekSessions = {
        block(now, 252000, 0.45, ModelClass::opus, false),  block(now, 194400, 0.58, ModelClass::opus, false),
        block(now, 144000, 0.3, ModelClass::sonnet, false), block(now, 100800, 0.72, ModelClass::opus, false),
        block(now, 57600, 0.5, ModelClass::opus, false),    block(now, 10800, 0.9, ModelClass::opus, true),
    };

    WeekSeries w;
    w.windowStart = weekStart;
    w.windowEnd = windowEnd;
    w.now = now;
    w.usedNow = 0.58;
    // Actual use is sampled every 4 hours (14400 s) from the week's start up to the last sample
    // not after now: k = 0 gives 0, and a sample landing exactly on now would give 0.58.
    for (int k = 0;; ++k) {
        const Date t = weekStart + k * 14400.0;
        if (t > now) break;
        w.actual.push_back({t, 0.58 * std::pow((t - weekStart) / (now - weekStart), 1.05)});
    }
    for (int k = 0;; ++k) {
        const Date t = weekStart + k * 14400.0;
        if (t > windowEnd) break;
        // The baseline rises linearly from 0 at the start to 0.9 at windowEnd, with samples every
        // 4 hours.
        w.baseline.push_back({t, 0.9 * (t - weekStart) / (windowEnd - weekStart)});
    }
    w.coneLikelyEnd = {windowEnd, 1.05};
    w.coneFastEnd = {windowEnd, 1.2};
    w.breaches = true;
    w.scale = SeriesScale::capFraction;
    w.boundaryEstimated = false;
    w.limitLevel = 1.0;
    // The typical week's rest from now: slow until a little past half the remaining time,
    // then faster. The two stretches do not meet at the seam, and the sample keeps it so.
    auto forward = [&](double target) {
        std::vector<SeriesPoint> points;
        // Steps of 3 hours. The share of the remaining time is normalised only when at least a
        // second remains, so the division never runs on nothing.
        for (Date t = now; !(t > windowEnd); t = t + 10800) {
            double f = t - now;
            if (windowEnd - now >= 1) f = f / (windowEnd - now);
            // At f = 1 the second stretch gives 0.45·1.55 + 0.3 = 0.9975, so a step landing on
            // windowEnd falls just short of the target; the min caps the share at 1.
            const double share = f < 0.55 ? f * 0.55 : (f - 0.55) * 1.55 + 0.3;
            points.push_back({t, 0.58 + (target - 0.58) * std::min(share, 1.0)});
        }
        // When the last step stops short of windowEnd, the curve is closed with the exact target
        // there.
        if (points.empty() || !(points.back().t == windowEnd)) points.push_back({windowEnd, target});
        return points;
    };
    w.forecastLikely = forward(1.05);
    w.forecastHigh = forward(1.22);
    w.forecastLow = forward(0.88);
    // The crossing is the first likely point at or above 1.0; with none, it stays unset.
    for (const auto& p : w.forecastLikely) {
        if (p.used >= 1.0) {
            w.crossing = p.t;
            break;
        }
    }
    w.norm = WeeklyNorm::empty();
    w.intensity = 1.42;
    w.intensityIsMeaningful = true;
    s.weekSeries = std::move(w);

    s.models.byClass = {{ModelClass::opus, 0.82}, {ModelClass::sonnet, 0.14}, {ModelClass::haiku, 0.04}};
    // 42 days, oldest first, each cell starting at the local midnight of that day in `zone`. Since
    // |sin| lies in 0 … 1, v lies in 0 … 5, and its truncation gives levels 0 … 4 (an exact 1
    // yields 0); the same values come out every run.
    for (int i = 41; i >= 0; --i) {
        const double x = std::fabs(std::sin(12.9898 * i));
        const double v = 5 * (x - std::floor(x));
        const auto level = static_cast<std::int64_t>(v);
        s.calendar.push_back(DayCell{zone.startOfDay(now - i * 86400.0), static_cast<double>(level), level});
    }
    s.recommendation = Recommendation{
        Recommendation::Kind::easeOff, "Route the rest to Sonnet",
        "Your Opus week is projected to hit 105% by reset; this lands it around 83%. Lowering effort alone doesn't get "
        "you there.",
        "back inside the cap", std::string("/model sonnet")};
    s.live = LiveModel{};
    s.live.lookback = 2700;
    s.ingest = IngestProgress::idle();
    return s;
}

} // namespace brimwell::PreviewData
