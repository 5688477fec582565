// One refresh pass of the engine over a heavy user's year: the cost should grow linearly
// with the number of events and stay well under 100 ms on one core at a million.

#include "common/HistoryGenerator.hpp"

#include "UsageEngine/Aggregator.hpp"

#include <benchmark/benchmark.h>

#include <map>

using namespace brimwell;

namespace {

const GeneratedHistory& history(std::size_t count) {
    static std::map<std::size_t, GeneratedHistory> cache;
    auto it = cache.find(count);
    if (it == cache.end()) {
        HistoryGenerator::Options options;
        options.eventCount = count;
        it = cache.emplace(count, HistoryGenerator::generate(options)).first;
    }
    return it->second;
}

void snapshotOfAYear(benchmark::State& state) {
    const auto& h = history(static_cast<std::size_t>(state.range(0)));
    const Aggregator aggregator(CategoryWeights::priors(1e-7), h.timeZone);
    for (auto _ : state) {
        auto snapshot = aggregator.snapshot(h.events, h.anchors, h.gauge, h.now, IngestProgress::idle(), std::nullopt);
        benchmark::DoNotOptimize(snapshot);
    }
    state.SetComplexityN(static_cast<std::int64_t>(h.events.size()));
}

} // namespace

BENCHMARK(snapshotOfAYear)->Arg(100'000)->Arg(300'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
