/*
 * Copies every .jsonl file under one folder to another tree, moving each "timestamp" value by the
 * same whole-second shift. The first pass reads all files to find the latest timestamp that
 * parses. The second pass reads each file again, rewrites those timestamps' 19 date characters,
 * and writes the text to the same relative path under the target. eachTimestamp is the scanner
 * both passes share, and formatted turns shifted seconds back into date text.
 */
#include "ShiftedLogs.hpp"

#include "UsageIngest/TimeParsing.hpp"

#include <cmath>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace brimwell::testing {

namespace {

// The key includes the value's opening quote, so the offset after it is the first date character.
constexpr std::string_view key = "\"timestamp\":\"";

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Calls `visit(position of the 19 date characters, their date)` for every timestamp.
template <typename Visit>
void eachTimestamp(const std::string& text, Visit visit) {
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        const std::size_t start = at + key.size();
        // A value that does not parse as a date is skipped: it is left as it was and not counted.
        if (const auto date = TimeParsing::iso8601UTC(std::string_view(text).substr(start, 19))) {
            visit(start, *date);
        }
    }
}

std::string formatted(double seconds) {
    const std::time_t whole = static_cast<std::time_t>(seconds);
    std::tm fields{};
    gmtime_r(&whole, &fields);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &fields);
    return buffer;
}

} // namespace

int copyShiftedLogs(const std::filesystem::path& from, const std::filesystem::path& to, Date now,
                    TimeInterval latestAge) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(from)) {
        if (entry.is_regular_file() && entry.path().extension() == ".jsonl") {
            files.push_back(entry.path());
        }
    }
    std::optional<double> latest;
    for (const auto& file : files) {
        eachTimestamp(readAll(file), [&](std::size_t, Date date) {
            // value_or makes the first timestamp seed the maximum.
            latest = std::max(latest.value_or(date.secondsSince1970()), date.secondsSince1970());
        });
    }
    if (!latest) {
        // With no timestamps nothing is written, not even plain copies of the files.
        return 0;
    }
    // Example: latest 1000.7, target 2000 gives shift floor(999.3) = 999, so the latest becomes
    // 1999.7, within a second before the target.
    const double shift = std::floor((now - latestAge).secondsSince1970() - *latest);
    int moved = 0;
    for (const auto& file : files) {
        std::string text = readAll(file);
        eachTimestamp(text, [&](std::size_t start, Date date) {
            // Whole seconds only, so the fraction after them stays as it was.
            text.replace(start, 19, formatted(std::floor(date.secondsSince1970()) + shift));
            // Counts every rewritten timestamp across all files.
            ++moved;
        });
        // relative keeps the source's folder layout under the target.
        const auto target = to / std::filesystem::relative(file, from);
        std::filesystem::create_directories(target.parent_path());
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out << text;
        // A failed open or write shows as a bad stream and is reported by path.
        if (!out) {
            throw std::runtime_error("cannot write " + target.string());
        }
    }
    return moved;
}

} // namespace brimwell::testing
