/*
 * Builds a fixed list of chart scenarios and turns one into synthetic usage events, an optional
 * status-line gauge reading and an optional ceiling anchor, then into a snapshot through the
 * Aggregator. A scenario's window ends resetOffset seconds after now and starts one week before
 * that. Earlier weeks get steady opus usage, and the window itself gets the scenario's items,
 * placed by hours from its start. all builds the list once; named returns a copy from it.
 */
#include "RavenmoorApp/Logic/ChartScenarios.hpp"

#include "UsageEngine/Aggregator.hpp"
#include "UsageModel/CategoryWeights.hpp"
#include "UsageModel/IngestProgress.hpp"
#include "UsageModel/WindowKind.hpp"

#include <algorithm>

namespace brimwell {

namespace {

constexpr TimeInterval week = 604'800;
constexpr TimeInterval day = 86'400;
constexpr TimeInterval hour = 3'600;

// The classes of the rotating mixes, by item index mod 4.
constexpr ModelClass rotation[] = {ModelClass::sonnet, ModelClass::fable, ModelClass::opus, ModelClass::opus};

// Item i sits at firstHour + step × i hours with class rotation[i % 4]. For example, count 3,
// first 2, step 7 give sonnet at 2, fable at 9 and opus at 16.
std::vector<ChartScenarios::MixItem> rotatingMix(int count, double firstHour, double step, std::int64_t tokens) {
    std::vector<ChartScenarios::MixItem> mix;
    for (int i = 0; i < count; ++i) {
        mix.push_back({firstHour + step * i, rotation[i % 4], tokens});
    }
    return mix;
}

std::vector<ChartScenarios::Scenario> makeScenarios() {
    using Item = ChartScenarios::MixItem;
    // Ten items at hours 2, 9, 16 ... 65, followed by a larger opus item at 66.45 h.
    auto over = rotatingMix(10, 2, 7, 6000);
    over.push_back({66.45, ModelClass::opus, 7800});
    // Five items at hours 2, 22, 42, 62 and 82, then one more at 91.65 h.
    auto track = rotatingMix(5, 2, 20, 1500);
    track.push_back({91.65, ModelClass::opus, 1950});
    std::vector<Item> under{
        {2, ModelClass::haiku, 500},
        {32, ModelClass::haiku, 500},
        {62, ModelClass::haiku, 500},
        {91.65, ModelClass::haiku, 650},
    };
    std::vector<Item> nogauge;
    for (int i = 0; i < 5; ++i) {
        nogauge.push_back({2.0 + 20.0 * i, ModelClass::fable, 250});
    }
    nogauge.push_back({91.65, ModelClass::fable, 325});

    return {
        {"over", 362'880, {3000, 3200, 2900, 3100}, std::move(over), 70.0, false},
        {"track", 272'160, {1900, 2100, 1800, 2000}, std::move(track), 60.0, false},
        {"under", 272'160, {600, 680, 620, 650}, std::move(under), 20.0, false},
        {"nogauge", 272'160, {3000, 3200, 2900, 3100}, std::move(nogauge), std::nullopt, true},
    };
}

UsageEvent syntheticEvent(Date ts, ModelClass modelClass, std::int64_t output) {
    UsageEvent event;
    event.ts = ts;
    event.sessionId = "s";
    event.model = std::string(rawValue(modelClass));
    event.modelClass = modelClass;
    event.output = output;
    event.cacheRead = 20 * output;
    return event;
}

} // namespace

const std::vector<ChartScenarios::Scenario>& ChartScenarios::all() {
    // Built on the first call and kept for the life of the process, so every caller sees the same
    // list.
    static const std::vector<Scenario> scenarios = makeScenarios();
    return scenarios;
}

std::optional<ChartScenarios::Scenario> ChartScenarios::named(const std::string& name) {
    const auto& list = all();
    const auto found = std::find_if(list.begin(), list.end(), [&](const Scenario& s) { return s.name == name; });
    if (found == list.end()) {
        return std::nullopt;
    }
    return *found;
}

std::vector<UsageEvent> ChartScenarios::events(Date windowStart, const std::vector<std::int64_t>& priorTotals,
                                               const std::vector<MixItem>& mix) {
    std::vector<UsageEvent> events;
    // Sixty events for each prior week (five days of twelve hours), plus one for each mix item.
    events.reserve(priorTotals.size() * 60 + mix.size());
    // Week k starts k weeks before the window, so priorTotals[0] is the week just before it.
    for (std::size_t k = 1; k <= priorTotals.size(); ++k) {
        const Date weekStart = windowStart - static_cast<double>(k) * week;
        // Integer division drops the remainder: 3100 / 60 gives 51 per event, 3060 for the week.
        const std::int64_t perEvent = priorTotals[k - 1] / 60;
        for (int d = 0; d < 5; ++d) {
            for (int h = 0; h < 12; ++h) {
                // Hourly events from hour 9 to hour 20 on the first five days counted from
                // weekStart.
                events.push_back(syntheticEvent(weekStart + d * day + 9 * hour + h * hour, ModelClass::opus, perEvent));
            }
        }
    }
    for (const auto& item : mix) {
        // Fractional hours count too: 91.65 lands 329,940 s after the window start.
        events.push_back(syntheticEvent(windowStart + item.hours * hour, item.modelClass, item.outputTokens));
    }
    return events;
}

GaugeReading ChartScenarios::weeklyGauge(Date now, double percent, Date resetsAt) {
    GaugeReading reading;
    reading.capturedAt = now.secondsSince1970();
    reading.source = "statusLine";
    reading.windows[std::string(statusLineKey(WindowKind::weeklyAll))] =
        GaugeWindow{percent, resetsAt.secondsSince1970()};
    // Beside the weekly window, a five-hour session window at a fixed 60 percent that resets two
    // hours after now.
    reading.windows[std::string(statusLineKey(WindowKind::session5h))] =
        GaugeWindow{60.0, (now + 2 * hour).secondsSince1970()};
    return reading;
}

ChartScenarios::Inputs ChartScenarios::inputs(const Scenario& scenario, Date now) {
    Inputs in;
    // Example: over's 362,880 s puts the reset that far after now and the window start 604,800 s
    // before the reset, which is 241,920 s before now.
    in.resetsAt = now + scenario.resetOffset;
    in.windowStart = in.resetsAt - week;
    in.events = events(in.windowStart, scenario.priorTotals, scenario.mix);
    // Of the four scenarios only nogauge has no weekly percent, so it gets no gauge; it alone asks
    // for the ceiling anchor.
    if (scenario.weeklyPercent) {
        in.gauge = weeklyGauge(now, *scenario.weeklyPercent, in.resetsAt);
    }
    if (scenario.ceilingAnchor) {
        Anchor anchor;
        anchor.ts = now;
        anchor.source = AnchorSource::syntheticLog;
        anchor.window = WindowKind::weeklyAll;
        anchor.kind = AnchorKind::ceiling;
        // The anchor records the weekly limit as fully used at now, resetting when the window
        // ends.
        anchor.usedFraction = 1.0;
        anchor.resetsAt = in.resetsAt;
        in.anchors.push_back(anchor);
    }
    return in;
}

UsageSnapshot ChartScenarios::snapshot(const Scenario& scenario, Date now, const platform::TimeZone& zone) {
    const auto in = inputs(scenario, now);
    // A fresh aggregator on each call, in the caller's zone. The events, anchors and optional
    // gauge from inputs reach the snapshot with idle ingest progress.
    const Aggregator aggregator(CategoryWeights::priors(1e-7), zone);
    return aggregator.snapshot(in.events, in.anchors, in.gauge, now, IngestProgress::idle(), std::nullopt);
}

} // namespace brimwell
