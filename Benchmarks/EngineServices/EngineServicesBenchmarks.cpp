// How the engine's services scale with the history: a year of a heavy user is about a
// million events. Run: EngineServicesBenchmarks --benchmark_counters_tabular=true

#include "UsageEngine/Baseline.hpp"
#include "UsageEngine/BottomUpForecast.hpp"
#include "UsageEngine/CompositeForecast.hpp"
#include "UsageEngine/EventTimeline.hpp"
#include "UsageEngine/ForecastTuning.hpp"
#include "UsageEngine/Rollups.hpp"
#include "UsageEngine/SessionWindows.hpp"
#include "UsageEngine/WeekdayProfile.hpp"
#include "UsageEngine/WeeklyNormLearning.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

using namespace brimwell;

namespace {

// Built once on first call and shared by every benchmark; the optional returned by `named` is
// dereferenced without a check, so the zone name must resolve on the machine running it.
const platform::TimeZone& zone() {
    static const platform::TimeZone z = *platform::TimeZone::named("America/New_York");
    return z;
}

// A fixed now, rather than the wall clock, keeps the generated histories and every window placed
// against it the same from run to run.
const Date kNow = Date::since1970(1'781'000'000);

// Events over the year before now, busier on weekdays and in working hours, in sessions
// separated by gaps, with several models and efforts.
const std::vector<UsageEvent>& history(std::size_t n) {
    // One history per size, built on first request and reused by every benchmark that asks for the
    // same `n`; the returned references stay valid because std::map never moves its nodes. An
    // empty vector counts as not built yet.
    static std::map<std::size_t, std::vector<UsageEvent>> cache;
    auto& events = cache[n];
    if (!events.empty()) return events;
    // A fixed seed makes each size produce identical events in every run.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> unit(0, 1);
    // Sonnet is listed twice, so `rng() % 5` picks it two times in five and each other class one
    // time in five.
    const ModelClass classes[] = {ModelClass::opus, ModelClass::sonnet, ModelClass::sonnet, ModelClass::haiku,
                                  ModelClass::fable};
    events.reserve(n);
    double span = 365 * 86'400.0;
    // Each gap is `step` times a factor between 0.5 and 1.5, averaging `step`, so `n` events fill
    // about a year: at a million, `step` is 31,536,000 / 1,000,000 ≈ 31.5 s.
    double step = span / static_cast<double>(n);
    double t = kNow.secondsSince1970() - span;
    while (events.size() < n) {
        t += step * (0.5 + unit(rng));
        UsageEvent e;
        e.ts = Date::since1970(t);
        // Events in the same 18,000-second (five-hour) bucket share a session id: t from 36,000 to
        // 53,999 gives "session-2".
        e.sessionId = "session-" + std::to_string(static_cast<long long>(t / 18'000));
        e.modelClass = classes[rng() % 5];
        e.model = "model";
        e.input = static_cast<std::int64_t>(unit(rng) * 4000);
        e.output = static_cast<std::int64_t>(unit(rng) * 2000);
        e.cacheCreation = static_cast<std::int64_t>(unit(rng) * 10'000);
        e.cacheRead = static_cast<std::int64_t>(unit(rng) * 80'000);
        // Two events in three get one of the first five effort levels; the rest keep the default.
        if (rng() % 3) e.effort = allCases<EffortLevel>()[rng() % 5];
        events.push_back(std::move(e));
    }
    return events;
}

const CategoryWeights kWeights = CategoryWeights::priors(1e-7);

void BM_Timeline(benchmark::State& state) {
    const auto& events = history(static_cast<std::size_t>(state.range(0)));
    // Only the building of the timeline is timed here.
    for (auto _ : state) benchmark::DoNotOptimize(EventTimeline(events, kWeights));
}

void BM_WholeHistoryServices(benchmark::State& state) {
    const auto& events = history(static_cast<std::size_t>(state.range(0)));
    // The timeline is built once outside the loop, so only the session reconstruction and the
    // daily calendar are timed.
    EventTimeline timeline(events, kWeights);
    for (auto _ : state) {
        benchmark::DoNotOptimize(SessionWindows::reconstruct(timeline, kNow));
        benchmark::DoNotOptimize(Rollups::dailyCalendar(timeline, zone()));
    }
}

// One weekly window's forecasts, as a snapshot pass builds them.
void BM_WeeklyForecasts(benchmark::State& state) {
    const auto& events = history(static_cast<std::size_t>(state.range(0)));
    EventTimeline timeline(events, kWeights);
    // The window opens three days before now and runs a full week, so now falls mid-window as in a
    // live pass.
    Date start = kNow - 3 * 86'400.0;
    Date end = start + 604'800.0;
    double scale = 1e-3;
    for (auto _ : state) {
        Baseline baseline =
            Baseline::learn(timeline, zone(), start - 2'419'200.0, start, OpusOnly::no, std::nullopt);
        WeeklyNorm norm = WeeklyNormLearning::learn(timeline, start, 604'800.0, kNow, 4, OpusOnly::no, std::nullopt,
                                                    timeline.earliest());
        double used = scale * timeline.sumIn(start, kNow);
        WeekdayProfile profile = WeekdayProfile::learn(timeline, zone(), kNow, 8, scale);
        auto bottomUp = BottomUpForecast::make(profile, used, start, end, kNow, zone(), 1, std::nullopt);
        auto actual = Rollups::hourlyCumulative(timeline, start, kNow, scale, std::nullopt);
        auto shape = ForecastShape::make(baseline, norm, scale, start, end, kNow, used, actual,
                                         ForecastTuning::defaultRecencyHalfLife, 0);
        auto composite = CompositeForecast::make(timeline, zone(), start, end, kNow, scale, timeline.earliest(),
                                                 ForecastTuning::defaultRecencyHalfLife, 0);
        benchmark::DoNotOptimize(bottomUp);
        benchmark::DoNotOptimize(shape);
        benchmark::DoNotOptimize(composite);
        benchmark::DoNotOptimize(baseline.expectedElapsedShare(start, kNow, WindowKind::weeklyAll));
    }
}

} // namespace

// Each benchmark runs at 100k, 300k and 1M events; `history` builds each size only once across all
// three.
BENCHMARK(BM_Timeline)->Arg(100'000)->Arg(300'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeHistoryServices)->Arg(100'000)->Arg(300'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WeeklyForecasts)->Arg(100'000)->Arg(300'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
