#include "HeavyHistory.hpp"

#include "UsageEngine/Aggregator.hpp"

#include <benchmark/benchmark.h>

#include <map>

using namespace brimwell;

namespace {

const Date end = Date::since1970(1'800'000'000);

const bench::HeavyHistory& history(std::size_t count) {
    static std::map<std::size_t, bench::HeavyHistory> cache;
    auto it = cache.find(count);
    if (it == cache.end()) it = cache.emplace(count, bench::makeHeavyHistory(count, end)).first;
    return it->second;
}

void snapshotOfAYear(benchmark::State& state) {
    const auto& h = history(static_cast<std::size_t>(state.range(0)));
    const Aggregator aggregator(CategoryWeights::priors(1e-7), *platform::TimeZone::named("Europe/Berlin"));
    for (auto _ : state) {
        auto snapshot = aggregator.snapshot(h.events, h.anchors, h.gauge, end, IngestProgress::idle(), std::nullopt);
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["events"] = static_cast<double>(h.events.size());
    state.SetComplexityN(static_cast<std::int64_t>(h.events.size()));
}

} // namespace

BENCHMARK(snapshotOfAYear)->Arg(100'000)->Arg(300'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Complexity();
