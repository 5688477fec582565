// First sync of a generated log corpus, and the ingest share of a refresh pass that finds
// nothing new at a million stored events. The corpus is generated once into a temporary
// folder ($BRIMWELL_CORPUS_DIR, default <tmp>/brimwell-ingest-corpus) and reused.
#include "CorpusGenerator.hpp"

#include "UsageIngest/IngestStore.hpp"
#include "UsageIngest/LineTailReader.hpp"
#include "UsageIngest/LogDiscovery.hpp"
#include "UsageIngest/LogLineParser.hpp"

#include <benchmark/benchmark.h>

#include "common/Ccusage.hpp"
#include "common/ChildFigures.hpp"
#include "common/HistoryGenerator.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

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

// Removes a database with its WAL and shared-memory files.
void removeDatabase(const std::filesystem::path& db) {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db.string() + suffix);
}

// One first sync of the corpus into a new database; its seconds. Closing the store (which
// checkpoints the WAL into the file) is not part of the sync and is timed apart.
double timedFirstSync(const std::filesystem::path& db, SyncStats& stats, double& closeSeconds) {
    removeDatabase(db);
    auto store = std::make_unique<IngestStore>(db);
    const auto start = std::chrono::steady_clock::now();
    stats = store->sync(files);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto closeStart = std::chrono::steady_clock::now();
    store.reset();
    closeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - closeStart).count();
    return seconds;
}

// The lowest-numbered processor of `all`, alone.
cpu_set_t firstProcessorOf(const cpu_set_t& all) {
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    return one;
}

// The first sync with every processor this process may use (arg 0), or pinned to one (arg 1):
// with one processor the store reads on its own thread.
void BM_FirstSync(benchmark::State& state) {
    const auto db = corpusRoot() / "bench-first-sync.db";
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    if (state.range(0) == 1) {
        const cpu_set_t one = firstProcessorOf(all);
        sched_setaffinity(0, sizeof one, &one);
    }
    SyncStats stats;
    double closeTotal = 0;
    for (auto _ : state) {
        double closeSeconds = 0;
        state.SetIterationTime(timedFirstSync(db, stats, closeSeconds));
        closeTotal += closeSeconds;
    }
    sched_setaffinity(0, sizeof all, &all);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * stats.bytesRead);
    state.counters["events_stored"] = static_cast<double>(IngestStore(db).eventSpan().count);
    state.counters["lines_handed"] = static_cast<double>(stats.eventsInserted);
    state.counters["close_ms"] = 1000 * closeTotal / static_cast<double>(state.iterations());
    state.counters["peak_rss_MB"] = peakRssMB();
}

// What a first sync does besides storing, on one processor: every log read from its start
// and each line through the parser. The one-processor first sync less this is the store's
// own work.
void BM_ReadAndParse(benchmark::State& state) {
    cpu_set_t all;
    sched_getaffinity(0, sizeof all, &all);
    const cpu_set_t one = firstProcessorOf(all);
    sched_setaffinity(0, sizeof one, &one);
    std::int64_t bytes = 0, usage = 0;
    for (auto _ : state) {
        bytes = usage = 0;
        for (const auto& file : files) {
            bytes += static_cast<std::int64_t>(LineTailReader{file, 0}.read([&](std::string_view line) {
                if (LogLineParser::parsePadded(line).kind == ParsedLine::Kind::usage) usage += 1;
            }));
        }
    }
    sched_setaffinity(0, sizeof all, &all);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
    state.counters["usage_lines"] = static_cast<double>(usage);
}

// A database of `count` events laid out as syncs leave it: one run per log, each in time
// order, the logs in no particular order. Made once per count and reused.
std::filesystem::path databaseOf(std::int64_t count) {
    const auto db = corpusRoot() / ("bench-events-v3-" + std::to_string(count) + ".db");
    if (std::filesystem::exists(db.string() + ".done")) return db;
    removeDatabase(db);
    HistoryGenerator::Options options;
    options.eventCount = static_cast<std::size_t>(count);
    auto history = HistoryGenerator::generate(options);
    std::stable_sort(history.events.begin(), history.events.end(),
                     [](const UsageEvent& a, const UsageEvent& b) { return a.sessionId.view() < b.sessionId.view(); });
    { IngestStore store(db); }
    SQLiteDB conn(db.string());
    conn.exec("BEGIN;");
    // Each session's log and each text get their numbers as the store would give them.
    std::unordered_map<std::string, std::int64_t> numbers;
    auto numberOf = [&](const char* table, const char* column, const std::string& text) -> std::int64_t {
        const std::string key = std::string(table) + '\n' + text;
        if (auto it = numbers.find(key); it != numbers.end()) return it->second;
        auto insert = conn.prepare(std::string("INSERT INTO ") + table + "(" + column + ") VALUES(?);");
        insert->bind(1, std::string_view(text));
        insert->step();
        return numbers[key] = conn.lastInsertRowid();
    };
    auto insert = conn.prepare(
        "INSERT INTO usage_event(ts,session_label,file_id,model_label,model_class,input,output,cache_creation,"
        "cache_read,effort,response_key) VALUES(?,?,?,?,?,?,?,?,?,?,?);");
    std::mt19937_64 rng(7);
    for (const UsageEvent& e : history.events) {
        insert->reset();
        insert->bind(1, e.ts.secondsSince1970());
        insert->bind(2, numberOf("label", "text", e.sessionId.str()));
        insert->bind(3, numberOf("log_file", "path", "/home/dev/.claude/projects/-home-dev-projects-app/" + e.sessionId.str() + ".jsonl"));
        insert->bind(4, numberOf("label", "text", e.model.str()));
        insert->bind(5, rawValue(e.modelClass));
        insert->bind(6, e.input);
        insert->bind(7, e.output);
        insert->bind(8, e.cacheCreation);
        insert->bind(9, e.cacheRead);
        if (e.effort) insert->bind(10, rawValue(*e.effort));
        else insert->bindNull(10);
        insert->bind(11, static_cast<std::int64_t>(rng()));
        insert->step();
    }
    conn.exec("COMMIT;");
    std::ofstream(db.string() + ".done") << count << "\n";
    return db;
}

double residentMB() {
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The first allEvents() of a store holding `count` events, as the app's first pass makes it,
// in a fresh process (this program run again) so that nothing done before blurs the memory
// figures: the seconds it takes, how much it grows the resident set (SQLite's page cache
// included), and the peak growth while it runs.
struct LoadFigures {
    double seconds = 0, growthMB = 0, peakGrowthMB = 0;
    std::int64_t events = 0;
};

constexpr const char* kMeasureLoad = "--measure-load";

// The high-water mark of this process's resident set, in MB (its own, unlike getrusage's,
// which an exec'd process inherits from before the exec).
double residentPeakMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// The child's side: loads `db` and writes the figures to `fd`.
int measureLoadHere(const char* db, int fd) {
    LoadFigures figures;
    IngestStore store(db);
    const double before = residentMB(), peakBefore = residentPeakMB();
    const auto start = std::chrono::steady_clock::now();
    auto events = store.allEvents();
    figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    figures.growthMB = residentMB() - before;
    figures.peakGrowthMB = residentPeakMB() - std::max(peakBefore, before);
    figures.events = static_cast<std::int64_t>(events->size());
    return write(fd, &figures, sizeof figures) == static_cast<ssize_t>(sizeof figures) ? 0 : 1;
}

LoadFigures measureLoad(const std::filesystem::path& db) {
    return figuresFromChild<LoadFigures>("IngestBenchmark", kMeasureLoad, db);
}

void BM_LoadEvents(benchmark::State& state) {
    const auto db = databaseOf(state.range(0));
    LoadFigures last;
    double growth = 0, peak = 0;
    for (auto _ : state) {
        last = measureLoad(db);
        state.SetIterationTime(last.seconds);
        growth = std::max(growth, last.growthMB);
        peak = std::max(peak, last.peakGrowthMB);
    }
    state.counters["events"] = static_cast<double>(last.events);
    state.counters["rss_growth_MB"] = growth; // the largest of the runs
    state.counters["peak_growth_MB"] = peak;
    state.counters["bytes_per_event"] = growth * 1024 * 1024 / static_cast<double>(std::max<std::int64_t>(1, last.events));
    state.counters["sizeof_event"] = sizeof(UsageEvent);
}

// A store holding a million events with its events already in memory, as after the app's
// first pass: the ingest share of a refresh pass that finds nothing new.
void BM_NoChangePass(benchmark::State& state) {
    const auto db = corpusRoot() / "bench-million.db";
    std::filesystem::copy_file(databaseOf(state.range(0)), db, std::filesystem::copy_options::overwrite_existing);
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(db.string() + suffix);
    {
        // The corpus's logs as well, so that every listed log has its cursor.
        IngestStore store(db);
        store.sync(files);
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
}

BENCHMARK(BM_FirstSync)->ArgName("one_cpu")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ReadAndParse)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoadEvents)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_NoChangePass)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

double loadAverage() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

// Rounds of both programs on the same corpus, taking turns at going first; prints each
// round's times and ratio, then the spread of the ratio.
void compareWithCcusage(int rounds) {
    if (rounds <= 0) return;
    const Peer peer = findCcusage();
    if (peer.command.empty()) {
        std::printf("ccusage comparison skipped: %s\n", peer.missing.c_str());
        return;
    }
    const auto db = corpusRoot() / "bench-versus.db";
    std::vector<double> ratios;
    std::printf("first sync against ccusage %s (claude daily --json --offline), %d rounds:\n", kCcusageVersion, rounds);
    for (int round = 0; round < rounds; ++round) {
        SyncStats stats;
        double closeSeconds = 0, ours = 0, theirs = 0;
        const double load = loadAverage();
        if (round % 2 == 0) {
            theirs = timedCcusage(peer.command, corpusRoot()).seconds;
            ours = timedFirstSync(db, stats, closeSeconds);
        } else {
            ours = timedFirstSync(db, stats, closeSeconds);
            theirs = timedCcusage(peer.command, corpusRoot()).seconds;
        }
        if (theirs < 0) {
            std::printf("ccusage comparison skipped: %s failed\n", peer.command.c_str());
            return;
        }
        ratios.push_back(ours / theirs);
        std::printf("  round %d: ccusage %.3f s, brimwell %.3f s (close %.3f s), ratio %.2f, load average %.1f\n",
                    round + 1, theirs, ours, closeSeconds, ours / theirs, load);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("  ratio brimwell / ccusage: min %.2f, median %.2f, max %.2f\n", ratios.front(), ratios[ratios.size() / 2],
                ratios.back());
    removeDatabase(db);
}

} // namespace
} // namespace brimwell::bench

int main(int argc, char** argv) {
    using namespace brimwell::bench;
    if (argc == 4 && std::string_view(argv[1]) == kMeasureLoad) return measureLoadHere(argv[2], std::atoi(argv[3]));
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
    const char* rounds = std::getenv("BRIMWELL_VERSUS_ROUNDS");
    compareWithCcusage(rounds && *rounds ? std::atoi(rounds) : 5);
    std::fflush(stdout);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
