/*
 * Writes a made-up corpus of JSONL session logs under root/projects and returns counts of what it
 * wrote. generateCorpus first reads root/corpus.done, and when its header matches the shape it
 * returns the stored counts without writing anything. Otherwise it draws each file's size from a
 * log-linear quantile table, and one FileWriter per file appends randomly chosen kinds of line,
 * cut from one shared TextPool, until that size is reached. Every draw comes from one seeded
 * engine in a fixed order, and the summary is tallied line by line as FileWriter emits.
 */
#include "CorpusGenerator.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace brimwell::bench {

namespace {

using Rng = std::mt19937_64;

// File sizes: log-linear between these quantiles.
constexpr std::pair<double, double> kSizeQuantiles[] = {
    {0.0, 8e3}, {0.5, 100e3}, {0.9, 650e3}, {0.99, 5e6}, {1.0, 12e6}};

double sizeAt(double u) {
    for (std::size_t i = 1; i < std::size(kSizeQuantiles); ++i) {
        auto [u0, s0] = kSizeQuantiles[i - 1];
        auto [u1, s1] = kSizeQuantiles[i];
        if (u <= u1) return std::exp(std::log(s0) + (std::log(s1) - std::log(s0)) * (u - u0) / (u1 - u0));
    }
    return kSizeQuantiles[std::size(kSizeQuantiles) - 1].second;
}

// Each character is one draw modulo 62, the alphabet's length without its terminator.
std::string randomId(Rng& rng, std::size_t length) {
    static constexpr char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::string id(length, '0');
    for (auto& c : id) c = alphabet[rng() % 62];
    return id;
}

// Only the x positions are replaced, so the dashes and the digit 4 stay fixed.
std::string uuid(Rng& rng) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string id = "xxxxxxxx-xxxx-4xxx-xxxx-xxxxxxxxxxxx";
    for (auto& c : id)
        if (c == 'x') c = hex[rng() % 16];
    return id;
}

// Splits off whole days and the second of the day, then turns days into a civil date using
// 400-year eras of 146,097 days, with years counted from March so that a leap day falls at a
// year's end.
std::string isoTime(double seconds) {
    const auto whole = static_cast<std::int64_t>(seconds);
    const int millis = static_cast<int>((seconds - static_cast<double>(whole)) * 1000);
    std::int64_t days = whole / 86'400, rest = whole % 86'400;
    // Civil date from days (proleptic Gregorian).
    days += 719'468;
    const std::int64_t era = days / 146'097, doe = days - era * 146'097;
    const std::int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1, m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = yoe + era * 400 + (m <= 2);
    char text[96];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03dZ", static_cast<long long>(y),
                  static_cast<long long>(m), static_cast<long long>(d), static_cast<long long>(rest / 3600),
                  static_cast<long long>(rest / 60 % 60), static_cast<long long>(rest % 60), millis);
    return text;
}

// JSON-escaped text of tool output and prose, tokens separated by single spaces so that any
// slice cut at spaces is valid JSON string content.
class TextPool {
public:
    // Tokens are already JSON-escaped and each one is followed by one space; the loop stops just
    // past 4 MiB, and the 64 extra reserved bytes cover the last token.
    explicit TextPool(Rng& rng) {
        static const char* tokens[] = {
            "the", "function", "return", "const", "auto", "value", "error:", "warning:", "src/main.cpp:42:7",
            "\\n", "\\n", "\\n", "\\t", "\\\"quoted\\\"", "C:\\\\path\\\\file", "{", "}", "[1,", "2]", "0x7ffd3a",
            "r\xC3\xA9sum\xC3\xA9", "\xE2\x86\x92", "\xE2\x9C\x93", "12345", "3.14159",
            "def", "class", "import", "from", "lib/brimwell/ingest.ex", "\xE4\xB8\xAD\xE6\x96\x87", "ok", "=>",
            "tests:", "passed", "failed", "<div", "class=\\\"x\\\">", "SELECT", "*", "FROM", "t;"};
        pool_.reserve(kPoolSize + 64);
        while (pool_.size() < kPoolSize) {
            pool_ += tokens[rng() % std::size(tokens)];
            pool_ += ' ';
        }
    }
    // About `length` bytes of text, starting and ending on token boundaries.
    std::string_view slice(Rng& rng, std::size_t length) const {
        // Length is capped at half the pool, and start is kept well short of the end so a space
        // follows it. Start moves just past the next space, and end backs up to the last space
        // within length, or runs forward to the next space when the slice would be empty. The view
        // holds whole tokens without the trailing space and points into pool_, so it lives only as
        // long as the pool.
        length = std::min(length, kPoolSize / 2);
        std::size_t start = rng() % (kPoolSize - length - 64);
        start = pool_.find(' ', start) + 1;
        std::size_t end = pool_.rfind(' ', start + length);
        if (end <= start) end = pool_.find(' ', start);
        return std::string_view(pool_).substr(start, end - start);
    }

private:
    static constexpr std::size_t kPoolSize = 4u << 20;
    std::string pool_;
};

// Builds one file in out; the references tie it to the shared engine, text pool and summary, and
// clock is the running timestamp in seconds since 1970.
struct FileWriter {
    Rng& rng;
    const TextPool& text;
    CorpusSummary& summary;
    std::string session, cwd;
    double clock;
    std::string out;

    std::string prefix(const char* parent) {
        // These are the shared leading fields of every line that carries a session, and every such
        // line names the same parent.
        return std::string("{\"parentUuid\":\"") + parent + "\",\"isSidechain\":false,\"userType\":\"external\",\"cwd\":\"" +
               cwd + "\",\"sessionId\":\"" + session + "\",\"version\":\"2.1.39\",\"gitBranch\":\"main\"";
    }
    std::string tail() {
        // Each line with a tail moves the clock 0.2 to 4.199 s forward and gets a fresh uuid.
        clock += 0.2 + static_cast<double>(rng() % 4000) / 1000.0;
        return ",\"uuid\":\"" + uuid(rng) + "\",\"timestamp\":\"" + isoTime(clock) + "\"}\n";
    }
    // Tool output as real logs have it: now and then coloured (\u escapes), now and then
    // quoting a transcript (the word assistant).
    std::string output(std::size_t length) {
        // The two additions are independent, at rates of 1 in 100 and 1 in 20.
        std::string text(this->text.slice(rng, length));
        if (rng() % 100 == 0) text += " \\u001b[32mPASS\\u001b[0m";
        if (rng() % 20 == 0) text += " role: assistant";
        return text;
    }
    std::size_t lognormal(double median, double sigma, std::size_t cap) {
        // Returns median x e^N, with N normal of deviation sigma, truncated to a whole size and
        // capped.
        std::normal_distribution<double> normal(0, sigma);
        return std::min(cap, static_cast<std::size_t>(median * std::exp(normal(rng))));
    }
    void emit(std::string line) {
        // line.size() - 1 leaves out the trailing newline that every emitted line ends with.
        summary.longestLine = std::max<std::int64_t>(summary.longestLine, static_cast<std::int64_t>(line.size()) - 1);
        summary.lines += 1;
        out += line;
    }

    void response() {
        static const char* models[] = {"claude-opus-4-6", "claude-opus-4-6", "claude-sonnet-4-5-20250929",
                                       "claude-haiku-4-5-20251001"};
        // Opus is listed twice, so half the responses use it.
        const char* model = models[rng() % std::size(models)];
        const std::string messageId = "msg_01" + randomId(rng, 22), requestId = "req_011C" + randomId(rng, 20);
        const std::int64_t cacheCreation = static_cast<std::int64_t>(rng() % 20'000);
        const std::int64_t cacheRead = static_cast<std::int64_t>(rng() % 150'000);
        // One response is written as 1 to 3 lines that share message id, request id and cache
        // figures, with output_tokens growing from line to line; responses counts it once,
        // assistantLines counts each line. Even lines carry text and odd lines a Bash tool call.
        const int copies = 1 + static_cast<int>(rng() % 3);
        std::int64_t output = 1;
        summary.responses += 1;
        for (int c = 0; c < copies; ++c) {
            output += static_cast<std::int64_t>(rng() % 400);
            std::string block = c % 2 == 0
                                    ? "{\"type\":\"text\",\"text\":\"" + std::string(text.slice(rng, lognormal(500, 1.0, 20'000))) + "\"}"
                                    : "{\"type\":\"tool_use\",\"id\":\"toolu_01" + randomId(rng, 22) +
                                          "\",\"name\":\"Bash\",\"input\":{\"command\":\"" +
                                          std::string(text.slice(rng, 120)) + "\",\"description\":\"Run it\"}}";
            emit(prefix("p") + ",\"message\":{\"model\":\"" + model + "\",\"id\":\"" + messageId +
                 "\",\"type\":\"message\",\"role\":\"assistant\",\"content\":[" + block +
                 "],\"stop_reason\":null,\"stop_sequence\":null,\"usage\":{\"input_tokens\":3,"
                 "\"cache_creation_input_tokens\":" + std::to_string(cacheCreation) +
                 ",\"cache_read_input_tokens\":" + std::to_string(cacheRead) +
                 ",\"cache_creation\":{\"ephemeral_5m_input_tokens\":" + std::to_string(cacheCreation) +
                 ",\"ephemeral_1h_input_tokens\":0},\"output_tokens\":" + std::to_string(output) +
                 ",\"service_tier\":\"standard\",\"inference_geo\":\"global\"}},\"requestId\":\"" + requestId +
                 "\",\"type\":\"assistant\"" + tail());
            summary.assistantLines += 1;
        }
    }

    void progress() {
        // One progress line in 50 is a subagent message, whose usage sits nested inside data
        // rather than at the top level.
        if (rng() % 50 == 0) {
            // A subagent's message, with usage that is not a top-level turn.
            emit(prefix("p") + ",\"type\":\"progress\",\"data\":{\"message\":{\"type\":\"assistant\",\"message\":{"
                               "\"model\":\"claude-haiku-4-5-20251001\",\"id\":\"msg_01" + randomId(rng, 22) +
                 "\",\"type\":\"message\",\"role\":\"assistant\",\"content\":[{\"type\":\"text\",\"text\":\"" +
                 std::string(text.slice(rng, lognormal(500, 0.8, 50'000))) +
                 "\"}],\"usage\":{\"input_tokens\":12,\"output_tokens\":80}},\"requestId\":\"req_011C" +
                 randomId(rng, 20) + "\"},\"type\":\"agent_progress\",\"agentId\":\"a1b2c3d\"},\"toolUseID\":\"toolu_01" +
                 randomId(rng, 22) + "\"" + tail());
        } else {
            // The same text fills both output and fullOutput, which doubles the line.
            const std::string shown = output(lognormal(350, 0.8, 50'000));
            emit(prefix("p") + ",\"type\":\"progress\",\"data\":{\"type\":\"bash_progress\",\"output\":\"" + shown +
                 "\",\"fullOutput\":\"" + shown + "\",\"elapsedTimeSeconds\":3,\"totalLines\":12},\"toolUseID\":\"" +
                 "bash-progress-0\"" + tail());
        }
    }

    void user() {
        // Now and then a tool dumps a whole file or build log: lines up to 1 MB.
        const std::size_t size = rng() % 2'000 == 0 ? 300'000 + rng() % 700'000 : lognormal(1'500, 1.6, 1'000'000);
        // Half the size, because the text appears twice, in content and in stdout; slice also caps
        // it at 2 MiB.
        const std::string shown = output(size / 2);
        emit(prefix("p") + ",\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":[{\"tool_use_id\":\"toolu_01" +
             randomId(rng, 22) + "\",\"type\":\"tool_result\",\"content\":\"" + shown +
             "\",\"is_error\":false}]},\"toolUseResult\":{\"stdout\":\"" + shown +
             "\",\"stderr\":\"\",\"interrupted\":false}" + tail());
    }

    void other() {
        // A snapshot has no prefix or tail: it is stamped with the current clock without advancing
        // it.
        emit("{\"type\":\"file-history-snapshot\",\"messageId\":\"" + uuid(rng) + "\",\"snapshot\":{\"messageId\":\"" +
             uuid(rng) + "\",\"trackedFileBackups\":{},\"timestamp\":\"" + isoTime(clock) +
             "\"},\"isSnapshotUpdate\":false}\n");
    }

    void fill(std::size_t target) {
        // Draw splits: 9.5 % responses, 76.5 % progress lines, 12.5 % user lines and 1.5 %
        // snapshots. The loop stops at the first call that reaches target, so a file overshoots by
        // up to one line group.
        out.reserve(target + (1u << 20));
        while (out.size() < target) {
            const auto pick = rng() % 1000;
            if (pick < 95) response(); // ~2 copies each: ~18 % of lines
            else if (pick < 860) progress();
            else if (pick < 985) user();
            else other();
        }
    }
};

// The marker's first line; any change to files, to seed or to the leading version text makes an
// existing corpus count as stale.
std::string shapeText(const CorpusShape& shape) {
    std::ostringstream s;
    s << "v2 files=" << shape.files << " seed=" << shape.seed << "\n";
    return s.str();
}

} // namespace

CorpusSummary generateCorpus(const std::filesystem::path& root, const CorpusShape& shape) {
    namespace fs = std::filesystem;
    const fs::path marker = root / "corpus.done";
    CorpusSummary summary;
    {
        std::ifstream in(marker);
        std::string header, line;
        // Reuse needs the header to match exactly and all six counts to parse; anything else falls
        // through to regeneration.
        if (in && std::getline(in, header) && header + "\n" == shapeText(shape) && std::getline(in, line)) {
            std::istringstream s(line);
            s >> summary.files >> summary.bytes >> summary.lines >> summary.assistantLines >> summary.responses >>
                summary.longestLine;
            if (s) return summary;
        }
    }
    // Old logs are removed first, so files of a previous shape cannot linger under projects.
    fs::remove_all(root / "projects");
    fs::create_directories(root);

    Rng rng(shape.seed);
    TextPool text(rng);
    // Stratified draws keep the total near its mean (~1.2 GB for 3,000 files).
    std::vector<double> quantiles(static_cast<std::size_t>(shape.files));
    for (std::size_t i = 0; i < quantiles.size(); ++i) {
        // Stratified: file i draws u within [i/n, (i+1)/n) in steps of a thousandth of a stratum,
        // so with 3,000 files file 1,500 gets u from 0.5 to just under 0.50034. The shuffle then
        // spreads large and small files across indexes and projects.
        quantiles[i] = (static_cast<double>(i) + static_cast<double>(rng() % 1000) / 1000.0) / static_cast<double>(quantiles.size());
    }
    std::shuffle(quantiles.begin(), quantiles.end(), rng);

    for (int i = 0; i < shape.files; ++i) {
        // Files go to 40 projects by index modulo 40.
        const std::string project = "-home-dev-projects-app" + std::to_string(i % 40);
        const fs::path folder = root / "projects" / project;
        fs::create_directories(folder);
        // Each file gets its own session id, which is also its file name, and a start clock 3,000
        // s later than the previous file's.
        FileWriter writer{rng, text, summary, uuid(rng), "/home/dev/projects/app" + std::to_string(i % 40),
                          1'767'225'600.0 + i * 3'000.0, {}};
        writer.fill(static_cast<std::size_t>(sizeAt(quantiles[static_cast<std::size_t>(i)])));
        const fs::path file = folder / (writer.session + ".jsonl");
        std::FILE* f = std::fopen(file.c_str(), "wb");
        // A failed open, short write or failed close aborts the whole run before the marker is
        // written, so the next call regenerates.
        if (!f || std::fwrite(writer.out.data(), 1, writer.out.size(), f) != writer.out.size() || std::fclose(f) != 0) {
            throw std::runtime_error("cannot write " + file.string());
        }
        summary.files += 1;
        summary.bytes += static_cast<std::int64_t>(writer.out.size());
    }
    // The marker is written last, so it exists only after every file was written.
    std::ofstream out(marker);
    out << shapeText(shape) << summary.files << ' ' << summary.bytes << ' ' << summary.lines << ' '
        << summary.assistantLines << ' ' << summary.responses << ' ' << summary.longestLine << "\n";
    return summary;
}

} // namespace brimwell::bench
