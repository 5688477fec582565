// The usage store as the app runs it, on a generated year of a million events stored from
// 3,000 logs that no longer change: the first pass after start (opening the database, the
// no-change sync, loading every event, the snapshot) and the idle pass of the 30-second
// loop (discovery, no-change sync, gauge read, snapshot, publishing, notifications), with
// the idle pass's CPU time split into the main thread's share and the workers'.
//
// The logs and the database are made once into $BRIMWELL_APPSTORE_DIR (default
// <tmp>/brimwell-appstore-bench) and reused; delete the folder to start over.
#include "common/HeavyLogs.hpp"
#include "common/HistoryGenerator.hpp"
#include "common/SilentNotifier.hpp"

#include "RavenmoorApp/Shell/UsageStore.hpp"
#include "RavenmoorApp/Shell/UserDefaults.hpp"
#include "UsageIngest/IngestStore.hpp"
#include "UsageIngest/LogDiscovery.hpp"

#include <QCoreApplication>
#include <QEventLoop>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

namespace brimwell::bench {
namespace {

constexpr int logCount = 3'000;

std::filesystem::path benchRoot() {
    if (const char* dir = std::getenv("BRIMWELL_APPSTORE_DIR"); dir && *dir) return dir;
    return std::filesystem::temp_directory_path() / "brimwell-appstore-bench";
}

Date historyNow;

// Writes the history's events as assistant lines spread over the logs, stores them once,
// and leaves the latest gauge reading beside the database.
void prepare() {
    const auto root = benchRoot();
    auto history = HistoryGenerator::generate({});
    historyNow = history.now;
    if (std::filesystem::exists(root / "ready")) return;
    std::filesystem::remove_all(root);
    writeHeavyLogs(root / "projects", history.events, logCount);
    const auto support = root / "support";
    std::filesystem::create_directories(support);
    {
        IngestStore store(support / "usage.db");
        const auto stats = store.sync(LogDiscovery(root / "projects").discover());
        std::fprintf(stderr, "stored %lld events from %lld logs\n", static_cast<long long>(store.eventSpan().count),
                     static_cast<long long>(stats.filesScanned));
    }
    std::ofstream(support / "gauge.json", std::ios::binary) << *history.gauge.encode();
    std::ofstream(root / "ready") << "ok\n";
}

UserDefaults& benchDefaults() {
    static UserDefaults defaults(benchRoot() / "config" / "defaults.json");
    return defaults;
}

UsageStore::Options storeOptions() {
    UsageStore::Options o;
    o.support = benchRoot() / "support";
    o.logsRoot = benchRoot() / "projects";
    o.settingsURL = benchRoot() / "claude" / "settings.json";
    o.makeNotifier = [] { return std::make_unique<SilentNotifier>(); };
    o.defaults = &benchDefaults();
    o.loopInterval = std::chrono::hours(1);
    o.clock = [] { return historyNow; };
    return o;
}

void waitForPass(UsageStore& store) {
    QEventLoop loop;
    QObject::connect(&store, &UsageStore::passFinished, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuMs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// From the store's creation to the end of its first pass: every event loaded and the first
// snapshot published.
void BM_FirstPassAfterStart(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        UsageStore store(storeOptions());
        waitForPass(store);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (store.lastError()) state.SkipWithError(store.lastError()->c_str());
    }
}

// One pass of the loop when nothing changed. Wall time is the pass from request to
// publication; main_cpu_ms is the main thread's CPU time in it, worker_cpu_ms the rest of
// the process's (the database and snapshot threads).
// Times passes of a store that has finished its first one, with the CPU split into the main
// thread's share and the workers'; `beforeEach` runs untimed ahead of every pass.
template <typename BeforeEach>
void measurePasses(benchmark::State& state, BeforeEach beforeEach) {
    UsageStore store(storeOptions());
    waitForPass(store);
    double mainMs = 0;
    double workerMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        beforeEach();
        state.ResumeTiming();
        const double main0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        const double all0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
        const auto start = std::chrono::steady_clock::now();
        store.refresh();
        waitForPass(store);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        const double main = cpuMs(CLOCK_THREAD_CPUTIME_ID) - main0;
        mainMs += main;
        workerMs += cpuMs(CLOCK_PROCESS_CPUTIME_ID) - all0 - main;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["main_cpu_ms"] = mainMs / n;
    state.counters["worker_cpu_ms"] = workerMs / n;
    if (store.lastError()) state.SkipWithError(store.lastError()->c_str());
}

void BM_IdlePass(benchmark::State& state) {
    measurePasses(state, [] {});
}

// Appends `lines` new responses, stamped in the minute before the history's now, to a log of
// their own (which grows from run to run: its lines never repeat).
void appendNewLines(int lines) {
    static int batch = 0;
    ++batch;
    const auto stamp = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    std::ofstream out(benchRoot() / "projects" / "-home-dev-project-0" / "growing.jsonl", std::ios::binary | std::ios::app);
    for (int i = 0; i < lines; ++i) {
        const std::string id = stamp + "_" + std::to_string(batch) + "_" + std::to_string(i);
        out << "{\"parentUuid\":null,\"sessionId\":\"growing\",\"type\":\"assistant\",\"timestamp\":\""
            << isoTime(historyNow - 60 + i * 0.1) << "\",\"requestId\":\"req_" << id << "\",\"message\":{\"id\":\"msg_"
            << id << "\",\"model\":\"claude-sonnet-4-5-20250929\",\"role\":\"assistant\",\"content\":[],"
            << "\"usage\":{\"input_tokens\":3,\"cache_creation_input_tokens\":1200,"
            << "\"cache_read_input_tokens\":80000,\"output_tokens\":400}}}\n";
    }
}

// One pass of the loop that finds 100 new lines in one log: the same as the idle pass plus
// reading and storing them and the next event list beside the one readers may hold.
void BM_PassWithNewLines(benchmark::State& state) {
    measurePasses(state, [&] { appendNewLines(static_cast<int>(state.range(0))); });
}

BENCHMARK(BM_FirstPassAfterStart)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_IdlePass)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);
BENCHMARK(BM_PassWithNewLines)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

} // namespace
} // namespace brimwell::bench

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const auto start = std::chrono::steady_clock::now();
    brimwell::bench::prepare();
    std::fprintf(stderr, "history in %s ready in %.1f s\n", brimwell::bench::benchRoot().c_str(),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
