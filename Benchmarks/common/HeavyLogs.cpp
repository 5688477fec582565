/*
 * Writes made-up assistant log lines to disk: writeHeavyLogs opens every log file first, then
 * deals the events round-robin to them, each line built by writeAssistantLine with its timestamp
 * from isoTime and its path from heavyLogPath.
 */
#include "common/HeavyLogs.hpp"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <vector>

namespace brimwell::bench {

// Milliseconds are truncated, not rounded: a fractional part of 0.9996 s prints as .999.
std::string isoTime(Date t) {
    const double s = t.secondsSince1970();
    const auto whole = static_cast<std::time_t>(s);
    std::tm tm{};
    gmtime_r(&whole, &tm);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>((s - static_cast<double>(whole)) * 1000));
    return buf;
}

void writeAssistantLine(std::ostream& out, const UsageEvent& e, std::string_view id) {
    out << "{\"parentUuid\":null,\"sessionId\":\"" << e.sessionId << "\",\"type\":\"assistant\",\"timestamp\":\""
        << isoTime(e.ts) << "\",\"requestId\":\"req_" << id << "\",\"message\":{\"id\":\"msg_" << id << "\",\"model\":\""
        << e.model << "\",\"role\":\"assistant\",\"content\":[{\"type\":\"text\",\"text\":\"ok\"}],"
        << "\"usage\":{\"input_tokens\":" << e.input << ",\"cache_creation_input_tokens\":" << e.cacheCreation
        << ",\"cache_read_input_tokens\":" << e.cacheRead << ",\"output_tokens\":" << e.output << "}}}\n";
}

// Sixty folders by i modulo 60: log 125 lands in -home-dev-project-5 as session-125.jsonl.
std::filesystem::path heavyLogPath(const std::filesystem::path& projects, int i) {
    return projects / ("-home-dev-project-" + std::to_string(i % 60)) / ("session-" + std::to_string(i) + ".jsonl");
}

// All logCount streams stay open at once so the second loop can append to any of them; event i
// goes to log i % logCount, so with 4 logs events 0, 4 and 8 share the first file.
void writeHeavyLogs(const std::filesystem::path& projects, const std::vector<UsageEvent>& events, int logCount) {
    std::vector<std::ofstream> logs;
    for (int i = 0; i < logCount; ++i) {
        const auto file = heavyLogPath(projects, i);
        std::filesystem::create_directories(file.parent_path());
        logs.emplace_back(file, std::ios::binary);
    }
    for (std::size_t i = 0; i < events.size(); ++i)
        writeAssistantLine(logs[i % static_cast<std::size_t>(logCount)], events[i], std::to_string(i));
}

} // namespace brimwell::bench
