#include "UsageEngine/Aggregator.hpp"

#include "UsageEngine/LiveModelReader.hpp"
#include "UsageEngine/Rollups.hpp"
#include "UsageEngine/SessionWindows.hpp"
#include "UsageEngine/WindowBounds.hpp"

#include <algorithm>

namespace brimwell {

namespace {

constexpr TimeInterval weekLength = 604'800;

std::optional<Aggregator::WindowCompute> firstOfKind(const std::vector<Aggregator::WindowCompute>& computed,
                                                     WindowKind kind) {
    for (const auto& c : computed)
        if (c.state.kind == kind) return c;
    return std::nullopt;
}

// The start of the current week: the gauge's weekly reset, else the latest weekly anchor
// with a reset, else a week before now.
Date weekStart(const std::optional<GaugeReading>& gauge, const std::vector<Anchor>& anchors, Date now) {
    if (gauge && !gauge->windows.empty()) {
        const auto it = gauge->windows.find("seven_day");
        if (it != gauge->windows.end() && it->second.resetsAt)
            return rollForward(Date::since1970(*it->second.resetsAt), now, weekLength) - weekLength;
    }
    const Anchor* latest = nullptr;
    std::optional<Date> latestReset;
    for (const auto& anchor : anchors) {
        if (anchor.window != WindowKind::weeklyAll || !anchor.resetsAt) continue;
        const auto reset = plausibleReset(anchor.resetsAt->secondsSince1970(), anchor.ts, now, weekLength);
        if (reset && (!latest || anchor.ts > latest->ts)) {
            latest = &anchor;
            latestReset = reset;
        }
    }
    if (latest) return rollForward(*latestReset, now, weekLength) - weekLength;
    return now - weekLength;
}

} // namespace

UsageSnapshot Aggregator::snapshot(const std::vector<UsageEvent>& events, const std::vector<Anchor>& anchors,
                                   const std::optional<GaugeReading>& gauge, Date now, const IngestProgress& ingest,
                                   std::optional<double> heldSessionCap) const {
    return snapshot(EventTimeline(events, weights), anchors, gauge, now, ingest, heldSessionCap);
}

UsageSnapshot Aggregator::snapshot(const EventSeries& events, const std::vector<Anchor>& anchors,
                                   const std::optional<GaugeReading>& gauge, Date now, const IngestProgress& ingest,
                                   std::optional<double> heldSessionCap) const {
    return snapshot(EventTimeline(events, weights), anchors, gauge, now, ingest, heldSessionCap);
}

// Every sum below reads the one index of the events instead of rescanning the list.
UsageSnapshot Aggregator::snapshot(const EventTimeline& timeline, const std::vector<Anchor>& anchors,
                                   const std::optional<GaugeReading>& rawGauge, Date now, const IngestProgress& ingest,
                                   std::optional<double> heldSessionCap) const {
    const auto gauge = sanitized(rawGauge, now);

    // Earliest event, session blocks, learned session cap.
    const std::optional<Date> earliestEvent = timeline.earliest();
    const auto rawBlocks = SessionWindows::reconstruct(timeline, now);
    const auto capScale = SessionCapScale::learn(rawBlocks, anchors, timeline, gauge,
                                                 SessionCapScale::captureWindowStart(gauge, now), now, heldSessionCap);

    // Meters, window computation, resolver inputs.
    std::vector<WindowCompute> computed;
    for (auto kind : allCases<WindowKind>()) {
        if (gauge && !gauge->windows.count(std::string(statusLineKey(kind)))) continue;
        computed.push_back(windowInput(kind, timeline, gauge, anchors, now, earliestEvent, capScale));
    }
    std::vector<BindingResolver::Input> inputs;
    for (const auto& c : computed) inputs.push_back({c.state, c.projection});

    // Live model, binding window, verdict and projection.
    const LiveModel live = LiveModelReader::read(timeline, now, LiveModel::defaultLookback);
    const WindowKind binding = BindingResolver::resolve(inputs);
    const Verdict verdict = BindingResolver::verdict(binding, inputs, now);
    Projection bindingProjection{binding, std::nullopt, std::nullopt, 0, false};
    for (const auto& input : inputs)
        if (input.state.kind == binding) {
            bindingProjection = input.projection;
            break;
        }

    // The week and its session blocks.
    const Date start = weekStart(gauge, anchors, now);
    std::vector<SessionBlock> weekBlocks;
    for (const auto& block : rawBlocks)
        if (block.end >= start) weekBlocks.push_back(block);
    std::vector<SessionBlock> weekSessions;
    for (const auto& block : weekBlocks) {
        const double factor = blockScale(block, anchors, timeline, capScale);
        weekSessions.push_back(factor == 1 ? block : scaled(block, factor));
    }

    // Model mix, calendar, week series.
    UsageSnapshot snapshot;
    snapshot.models = Rollups::byModelClass(timeline, start, now);
    snapshot.calendar = Rollups::dailyCalendar(timeline, timeZone);
    snapshot.weekSeries = buildWeekSeries(timeline, anchors, now, weekBlocks, capScale,
                                          firstOfKind(computed, WindowKind::session5h),
                                          firstOfKind(computed, WindowKind::weeklyAll));

    // Meters, projections, recommendation.
    for (const auto& input : inputs) {
        snapshot.meters.push_back(input.state);
        snapshot.projections.push_back(input.projection);
    }
    snapshot.sessionCapInLogUnits = capScale.capInLogUnits;
    // Advice is priced on shares of the limits. A window read only in the raw log measure, or
    // whose reset is not known, has nothing to price: moving up would be judged against a
    // figure that is a share of nothing, or against no time left at all.
    const auto priced = [&](const WindowCompute& c) { return c.state.resetsAt && snapshot.limitKnown(c.state); };
    if (const auto bound = firstOfKind(computed, binding); bound && priced(*bound)) {
        if (bindingProjection.willBreachBeforeReset)
            snapshot.recommendation = easeOff(binding, bindingProjection, bound->state, bound->whatIf, now);
        else if (std::all_of(computed.begin(), computed.end(), priced))
            snapshot.recommendation = spendMore(computed, binding, bindingProjection, live);
    }

    snapshot.generatedAt = now;
    snapshot.binding = binding;
    snapshot.verdict = verdict;
    snapshot.bindingProjection = bindingProjection;
    snapshot.weekSessions = std::move(weekSessions);
    snapshot.live = live;
    snapshot.ingest = ingest;
    return snapshot;
}

} // namespace brimwell
