// First sync of a generated log corpus, and the ingest share of a refresh pass that finds
// nothing new at a million stored events. The corpus is generated once into a temporary
// folder ($BRIMWELL_CORPUS_DIR, default <tmp>/brimwell-ingest-corpus) and reused.
#include "CorpusGenerator.hpp"

#include "UsageIngest/IngestStore.hpp"
#include "UsageIngest/LogDiscovery.hpp"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

namespace brimwell::bench {
namespace {

std::filesystem::path corpusRoot() {
    if (const char* dir = std::getenv("BRIMWELL_CORPUS_DIR"); dir && *dir) return dir;
    return std::filesystem::temp_directory_path() / "brimwell-ingest-corpus";
}

double peakRssMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

CorpusSummary corpus;
std::vector<std::filesystem::path> files;

// Reads every file once so the timed syncs see a warm page cache.
void warmPageCache() {
    std::vector<char> buffer(1 << 20);
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
        }
    }
}

void BM_FirstSync(benchmark::State& state) {
    const auto db = corpusRoot() / "bench-first-sync.db";
    SyncStats stats;
    const double rssBefore = peakRssMB();
    for (auto _ : state) {
        state.PauseTiming();
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db.string() + suffix);
        IngestStore store(db);
        state.ResumeTiming();
        stats = store.sync(files);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * stats.bytesRead);
    state.counters["events_stored"] = static_cast<double>(IngestStore(db).eventSpan().count);
    state.counters["lines_handed"] = static_cast<double>(stats.eventsInserted);
    state.counters["peak_rss_MB"] = peakRssMB();
    state.counters["peak_rss_before_MB"] = rssBefore;
}

// A store holding the corpus plus filler rows up to a million events, with its events
// already in memory as after the app's first pass.
void BM_NoChangePass(benchmark::State& state) {
    const auto db = corpusRoot() / "bench-million.db";
    const std::int64_t target = state.range(0);
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db.string() + suffix);
    {
        IngestStore store(db);
        store.sync(files);
    }
    {
        SQLiteDB conn(db.string());
        auto have = conn.prepare("SELECT COUNT(*) FROM usage_event;");
        have->step();
        const std::int64_t missing = target - have->columnInt64(0);
        conn.exec("BEGIN;");
        auto insert = conn.prepare(
            "INSERT INTO usage_event(ts,session_id,file_path,model,model_class,input,output,cache_creation,cache_read,"
            "effort) VALUES(?,?,'/old/logs/gone.jsonl',?,?,?,?,?,?,NULL);");
        std::mt19937_64 rng(7);
        static const char* models[] = {"claude-opus-4-6", "claude-sonnet-4-5-20250929", "claude-haiku-4-5-20251001"};
        static const char* classes[] = {"opus", "sonnet", "haiku"};
        for (std::int64_t i = 0; i < missing; ++i) {
            const auto m = rng() % 3;
            insert->reset();
            insert->bind(1, 1'760'000'000.0 + static_cast<double>(rng() % 7'776'000));
            insert->bind(2, std::string_view("4d5611e5-241a-462a-8d15-" + std::to_string(rng() % 5000)));
            insert->bind(3, std::string_view(models[m]));
            insert->bind(4, std::string_view(classes[m]));
            insert->bind(5, static_cast<std::int64_t>(rng() % 100));
            insert->bind(6, static_cast<std::int64_t>(rng() % 2000));
            insert->bind(7, static_cast<std::int64_t>(rng() % 20000));
            insert->bind(8, static_cast<std::int64_t>(rng() % 200000));
            insert->step();
        }
        conn.exec("COMMIT;");
    }
    IngestStore store(db);
    const auto loadStart = std::chrono::steady_clock::now();
    const std::size_t held = store.allEvents()->size();
    const double loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - loadStart).count();
    const LogDiscovery discovery(corpusRoot() / "projects");
    for (auto _ : state) {
        auto listed = discovery.discover();
        auto stats = store.sync(listed);
        auto events = store.allEvents();
        auto anchors = store.anchors();
        benchmark::DoNotOptimize(stats);
        benchmark::DoNotOptimize(events);
        benchmark::DoNotOptimize(anchors);
    }
    state.counters["events"] = static_cast<double>(held);
    state.counters["first_load_ms"] = loadMs;
    state.counters["peak_rss_MB"] = peakRssMB();
}

BENCHMARK(BM_FirstSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_NoChangePass)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
} // namespace brimwell::bench

int main(int argc, char** argv) {
    using namespace brimwell::bench;
    benchmark::Initialize(&argc, argv);
    const auto start = std::chrono::steady_clock::now();
    corpus = generateCorpus(corpusRoot(), CorpusShape{});
    files = brimwell::LogDiscovery(corpusRoot() / "projects").discover();
    warmPageCache();
    std::fprintf(stderr,
                 "corpus %s: %d files, %.3f GB, %lld lines (%lld assistant, %lld responses), longest line %lld B "
                 "(ready in %.1f s)\n",
                 corpusRoot().c_str(), corpus.files, static_cast<double>(corpus.bytes) / 1e9,
                 static_cast<long long>(corpus.lines), static_cast<long long>(corpus.assistantLines),
                 static_cast<long long>(corpus.responses), static_cast<long long>(corpus.longestLine),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
