// The app's first start on a heavy history against ccusage over the same logs: from creating
// the usage store on an empty support folder to its first snapshot published (discovery, the
// first sync, loading every event, the snapshot), each run in a fresh process so that its
// peak memory is its own. The logs (one assistant line per response, spread over 3,000 logs)
// are made once per size into $BRIMWELL_FIRSTSTART_DIR (default <tmp>/brimwell-firststart)
// and reused.
//
//   FirstStartBenchmark [responses ...]      default 1000000; rounds: $BRIMWELL_FIRSTSTART_ROUNDS (5)
#include "common/Ccusage.hpp"
#include "common/ChildFigures.hpp"
#include "common/HeavyLogs.hpp"
#include "common/HistoryGenerator.hpp"
#include "common/SilentNotifier.hpp"

#include "Platform/Memory.hpp"
#include "RavenmoorApp/Shell/UsageStore.hpp"
#include "RavenmoorApp/Shell/UserDefaults.hpp"
#include "UsageIngest/IngestStore.hpp"

#include <QCoreApplication>
#include <QEventLoop>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace brimwell::bench {
namespace {

constexpr int kLogCount = 3'000;
constexpr const char* kChild = "--first-start";

std::filesystem::path benchRoot() {
    if (const char* dir = std::getenv("BRIMWELL_FIRSTSTART_DIR"); dir && *dir) return dir;
    return std::filesystem::temp_directory_path() / "brimwell-firststart";
}

// The logs of `count` responses below <root>/projects, made once.
void prepareLogs(const std::filesystem::path& root, std::size_t count) {
    if (std::filesystem::exists(root / "ready")) return;
    std::filesystem::remove_all(root);
    HistoryGenerator::Options options;
    options.eventCount = count;
    const auto history = HistoryGenerator::generate(options);
    writeHeavyLogs(root / "projects", history.events, kLogCount);
    std::ofstream(root / "ready") << count << "\n";
}

// Reads every log once, so both programs see a warm page cache.
std::int64_t warmPageCache(const std::filesystem::path& projects) {
    std::vector<char> buffer(1 << 20);
    std::int64_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(projects)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) bytes += in.gcount();
    }
    return bytes;
}

// What one first start in a child process measured.
struct StartFigures {
    double seconds = 0;
    double peakMB = 0;
    std::int64_t events = 0;
    std::int64_t databaseBytes = 0; // usage.db and its WAL once closed with every index
    bool ok = false;
};

double peakResidentMB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

std::int64_t fileBytes(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

// The child's side: a first start on `root` with an empty support folder.
int firstStartHere(const std::filesystem::path& root, int fd) {
    platform::limitThreadHeaps(); // as the app's main does
    int argc = 1;
    char name[] = "FirstStartBenchmark";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const auto support = root / "support";
    std::filesystem::remove_all(support);
    std::filesystem::create_directories(support);
    UserDefaults defaults(root / "config" / "defaults.json");
    const Date now = HistoryGenerator::Options{}.now;

    UsageStore::Options o;
    o.support = support;
    o.logsRoot = root / "projects";
    o.settingsURL = root / "claude" / "settings.json";
    o.makeNotifier = [] { return std::make_unique<SilentNotifier>(); };
    o.defaults = &defaults;
    o.loopInterval = std::chrono::hours(1);
    o.clock = [now] { return now; };

    StartFigures figures;
    const auto start = std::chrono::steady_clock::now();
    {
        UsageStore store(o);
        QEventLoop loop;
        QObject::connect(&store, &UsageStore::passFinished, &loop, &QEventLoop::quit);
        loop.exec();
        figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        figures.peakMB = peakResidentMB();
        figures.ok = !store.lastError() && store.readiness() == UsageStore::Readiness::ready;
        if (store.lastError()) std::fprintf(stderr, "first start failed: %s\n", store.lastError()->c_str());
    }
    {
        // Opening it again builds what the first sync left to the next one (the unique index).
        IngestStore store(support / "usage.db");
        figures.events = store.eventSpan().count;
    }
    figures.databaseBytes = fileBytes(support / "usage.db") + fileBytes(support / "usage.db-wal");
    return write(fd, &figures, sizeof figures) == static_cast<ssize_t>(sizeof figures) ? 0 : 1;
}

StartFigures timedFirstStart(const std::filesystem::path& root) {
    return figuresFromChild<StartFigures>("FirstStartBenchmark", kChild, root);
}

double loadAverage() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

void run(std::size_t count, int rounds, const std::filesystem::path& ccusage) {
    const auto root = benchRoot() / std::to_string(count);
    const auto made = std::chrono::steady_clock::now();
    prepareLogs(root, count);
    const std::int64_t bytes = warmPageCache(root / "projects");
    std::printf("%zu responses in %d logs, %.0f MB (ready in %.1f s)\n", count, kLogCount, static_cast<double>(bytes) / 1e6,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - made).count());
    std::vector<double> ratios, ours;
    for (int round = 0; round < rounds; ++round) {
        const double load = loadAverage();
        StartFigures start;
        CcusageRun peer{0, 0};
        if (round % 2 == 0 && !ccusage.empty()) peer = timedCcusage(ccusage, root);
        start = timedFirstStart(root);
        if (round % 2 == 1 && !ccusage.empty()) peer = timedCcusage(ccusage, root);
        if (!start.ok) {
            std::printf("  round %d: the first start failed\n", round + 1);
            continue;
        }
        ours.push_back(start.seconds);
        std::printf("  round %d: first start %.2f s, peak %.0f MB, %lld events, usage.db %.1f MB (%.0f B/event)",
                    round + 1, start.seconds, start.peakMB, static_cast<long long>(start.events),
                    static_cast<double>(start.databaseBytes) / 1e6,
                    static_cast<double>(start.databaseBytes) / static_cast<double>(std::max<std::int64_t>(1, start.events)));
        if (peer.seconds > 0) {
            ratios.push_back(start.seconds / peer.seconds);
            std::printf("; ccusage %.2f s (peak %.0f MB), ratio %.2f", peer.seconds, peer.peakMB, ratios.back());
        } else if (!ccusage.empty()) {
            std::printf("; ccusage failed");
        }
        std::printf("; load average %.1f\n", load);
        std::fflush(stdout);
    }
    if (!ours.empty()) {
        std::sort(ours.begin(), ours.end());
        std::printf("  first start: min %.2f s, median %.2f s, max %.2f s\n", ours.front(), ours[ours.size() / 2],
                    ours.back());
    }
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        std::printf("  ratio brimwell / ccusage: min %.2f, median %.2f, max %.2f\n", ratios.front(),
                    ratios[ratios.size() / 2], ratios.back());
    }
}

} // namespace
} // namespace brimwell::bench

int main(int argc, char** argv) {
    using namespace brimwell::bench;
    if (argc == 4 && std::string_view(argv[1]) == kChild) return firstStartHere(argv[2], std::atoi(argv[3]));
    std::vector<std::size_t> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(static_cast<std::size_t>(std::atoll(argv[i])));
    if (counts.empty()) counts.push_back(1'000'000);
    const char* roundsText = std::getenv("BRIMWELL_FIRSTSTART_ROUNDS");
    const int rounds = roundsText && *roundsText ? std::atoi(roundsText) : 5;
    const Peer peer = findCcusage();
    if (peer.command.empty()) std::printf("ccusage comparison skipped: %s\n", peer.missing.c_str());
    for (std::size_t count : counts) run(count, rounds, peer.command);
    return 0;
}
