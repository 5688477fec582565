// Lays out a heavy user's home folder for measuring the running app: the generated year
// written as Claude Code's assistant lines into 3,000 logs below .claude/projects, ending
// at the current time, and the status line's latest reading in the app's support folder.
//
//   HeavyHome home <folder> [events]   the logs and gauge.json (default 1,000,000 events)
//   HeavyHome append <folder> <lines>  that many new lines, stamped now, at the end of one log
//   HeavyHome gauge <folder>           gauge.json written again (same reading, new file), which
//                                      the running app answers with a pass
#include "common/HeavyLogs.hpp"
#include "common/HistoryGenerator.hpp"

#include "Platform/Clock.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace brimwell;

constexpr int logCount = 3'000;

std::filesystem::path logsOf(const std::filesystem::path& home) { return home / ".claude" / "projects"; }
std::filesystem::path supportOf(const std::filesystem::path& home) {
    return home / "Library" / "Application Support" / "Brimwell";
}
std::filesystem::path logFile(const std::filesystem::path& home, int i) { return bench::heavyLogPath(logsOf(home), i); }

HistoryGenerator::Options options(std::size_t events) {
    HistoryGenerator::Options o;
    o.eventCount = events;
    o.now = platform::systemNow();
    return o;
}

// Replaced through a new file, as the status-line helper does.
void writeGauge(const std::filesystem::path& home, const GaugeReading& gauge) {
    const auto support = supportOf(home);
    std::filesystem::create_directories(support);
    const auto staging = support / ".gauge.json.new";
    std::ofstream(staging, std::ios::binary) << *gauge.encode();
    std::filesystem::rename(staging, support / "gauge.json");
}

int home(const std::filesystem::path& home, std::size_t count) {
    const auto history = HistoryGenerator::generate(options(count));
    std::filesystem::remove_all(logsOf(home));
    bench::writeHeavyLogs(logsOf(home), history.events, logCount);
    writeGauge(home, history.gauge);
    std::fprintf(stderr, "%zu events in %d logs below %s\n", history.events.size(), logCount, logsOf(home).c_str());
    return 0;
}

int append(const std::filesystem::path& home, long lines) {
    const auto history = HistoryGenerator::generate(options(1'000));
    const Date now = platform::systemNow();
    std::ofstream out(logFile(home, 0), std::ios::binary | std::ios::app);
    const auto stamp = std::to_string(static_cast<long long>(now.secondsSince1970() * 1000));
    for (long i = 0; i < lines; ++i) {
        UsageEvent e = history.events[static_cast<std::size_t>(i) % history.events.size()];
        e.ts = now;
        bench::writeAssistantLine(out, e, "new_" + stamp + "_" + std::to_string(i));
    }
    return out ? 0 : 1;
}

int gauge(const std::filesystem::path& home) {
    std::ifstream in(supportOf(home) / "gauge.json", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto staging = supportOf(home) / ".gauge.json.new";
    std::ofstream(staging, std::ios::binary) << bytes;
    std::filesystem::rename(staging, supportOf(home) / "gauge.json");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 2 ? argv[1] : "";
    try {
        if (command == "home") return home(argv[2], argc > 3 ? std::stoul(argv[3]) : 1'000'000);
        if (command == "append" && argc > 3) return append(argv[2], std::stol(argv[3]));
        if (command == "gauge") return gauge(argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "HeavyHome: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: HeavyHome home <folder> [events] | append <folder> <lines> | gauge <folder>\n");
    return 2;
}
