/*
 * Checks StatusLineInput::decode and gaugeReading, which copies each known rate-limit window into
 * a GaugeReading stamped with the caller's time and source. Inputs run from a realistic status
 * document, through tables of accepted and refused shapes, to random and damaged bytes, deep
 * nesting and an 8 MiB string. In every case decode must return a value or nullopt and never
 * throw.
 */
#include "UsageModel/StatusLineInput.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace brimwell {
namespace {

// Fixed capture time with a half second, so copying it exactly is checked.
constexpr double kNow = 1'765'700'000.5;

// Returns nullopt both when decoding fails and when no window has a usage value.
// WhichInputsGiveAReading asserts decode first to tell these apart.
std::optional<GaugeReading> readingOf(std::string_view text) {
    const auto input = StatusLineInput::decode(text);
    if (!input) return std::nullopt;
    return input->gaugeReading(kNow, "statusLine");
}

// Claude Code's status JSON as it arrives on standard input: no seven_day_opus, and many keys
// the system does not read.
constexpr const char* kRealistic = R"({
  "hook_event_name": "Status",
  "session_id": "0c6a1f9e-5d2b-4a0e-9a8f-2d6e3b1c7f44",
  "transcript_path": "/home/dev/.claude/projects/-home-dev-app/0c6a1f9e.jsonl",
  "cwd": "/home/dev/app",
  "model": {"id": "claude-opus-4-1-20250805", "display_name": "Opus 4.1"},
  "workspace": {"current_dir": "/home/dev/app", "project_dir": "/home/dev/app"},
  "version": "2.0.14",
  "output_style": {"name": "default"},
  "cost": {"total_cost_usd": 1.2345, "total_duration_ms": 845000, "total_api_duration_ms": 231000,
           "total_lines_added": 156, "total_lines_removed": 23},
  "exceeds_200k_tokens": false,
  "context_window": {"total_input_tokens": 48211, "total_output_tokens": 9120, "context_window_size": 200000,
                     "current_usage": {"input_tokens": 12, "output_tokens": 480,
                                       "cache_creation_input_tokens": 2048, "cache_read_input_tokens": 45000}},
  "rate_limits": {
    "five_hour": {"used_percentage": 23.5, "resets_at": 1765717200},
    "seven_day": {"used_percentage": 41, "resets_at": 1766102400}
  }
}
)";

// Windows keep their status-line names. anchors() has one entry per window in key order, so index
// 1 is seven_day, mapped to weeklyAll. encode then decode must give back the same reading.
TEST(StatusLineInput, RealisticStatusJsonGivesAReading) {
    const auto reading = readingOf(kRealistic);
    ASSERT_TRUE(reading.has_value());
    const GaugeReading expected{kNow, "statusLine",
                                {{"five_hour", GaugeWindow{23.5, 1'765'717'200.0}},
                                 {"seven_day", GaugeWindow{41.0, 1'766'102'400.0}}}};
    EXPECT_EQ(*reading, expected);
    ASSERT_EQ(reading->anchors().size(), 2u);
    EXPECT_EQ(reading->anchors()[1].window, WindowKind::weeklyAll);
    EXPECT_EQ(GaugeReading::decode(*reading->encode()), expected);
}

// A reading needs at least one window with a used percentage. Windows without one still appear,
// empty, once another window qualifies. A null window is dropped, and values over 100 such as 130
// are kept. A 1e999 overflow counts as absent.
TEST(StatusLineInput, WhichInputsGiveAReading) {
    const std::optional<GaugeReading> none;
    auto reading = [](std::map<std::string, GaugeWindow> windows) {
        return std::optional<GaugeReading>(GaugeReading{kNow, "statusLine", std::move(windows)});
    };
    const struct {
        const char* text;
        std::optional<GaugeReading> expected;
    } rows[] = {
        {"{}", none},
        {R"({"rate_limits":null})", none},
        {R"({"rate_limits":{}})", none},
        {R"({"rate_limits":{"five_hour":{"resets_at":5},"seven_day":{"resets_at":6}}})", none},
        {R"({"rate_limits":{"five_hour":{"used_percentage":null}}})", none},
        {R"({"rate_limits":{"seven_day":{"used_percentage":58}}})", reading({{"seven_day", {58.0, {}}}})},
        {R"({"rate_limits":{"five_hour":{},"seven_day":{"used_percentage":58}}})",
         reading({{"five_hour", {}}, {"seven_day", {58.0, {}}}})},
        {R"({"rate_limits":{"five_hour":null,"seven_day_opus":{"used_percentage":130,"resets_at":7.5}}})",
         reading({{"seven_day_opus", {130.0, 7.5}}})},
        // Windows the system does not know, and unknown keys of any type, are ignored.
        {R"({"rate_limits":{"seven_day_sonnet":{"used_percentage":"x"},"five_hour":{"used_percentage":1,"x":true}},"model":5})",
         reading({{"five_hour", {1.0, {}}}})},
        // A number too large for a double has no usable value.
        {R"({"rate_limits":{"five_hour":{"used_percentage":1e999}}})", none},
        {R"({"rate_limits":{"five_hour":{"used_percentage":1e999},"seven_day":{"used_percentage":2,"resets_at":-1e999}}})",
         reading({{"five_hour", {}}, {"seven_day", {2.0, {}}}})},
    };
    // Decode must succeed for every row, so an expected nullopt means no reading rather than a
    // parse failure.
    for (const auto& r : rows) {
        ASSERT_TRUE(StatusLineInput::decode(r.text).has_value()) << r.text;
        EXPECT_EQ(readingOf(r.text), r.expected) << r.text;
    }
}

// A top level that is not an object fails the whole decode, as does a wrong type under a read key,
// a truncated or trailing document, or NaN. The last row differs from an accepted document only in
// the bytes of a string under a key nothing reads, so those bytes alone refuse it.
TEST(StatusLineInput, WrongTypeOfANamedKeyFailsTheWholeDocument) {
    const char* rows[] = {
        "",
        "   ",
        "not json",
        "null",
        "[]",
        "42",
        R"("rate_limits")",
        R"({"rate_limits":[]})",
        R"({"rate_limits":"x"})",
        R"({"rate_limits":{"five_hour":1}})",
        R"({"rate_limits":{"five_hour":[],"seven_day":{"used_percentage":5}}})",
        R"({"rate_limits":{"seven_day":{"used_percentage":"42"}}})",
        R"({"rate_limits":{"seven_day":{"used_percentage":true}}})",
        R"({"rate_limits":{"seven_day":{"used_percentage":5,"resets_at":"soon"}}})",
        R"({"rate_limits":{"seven_day_opus":{"resets_at":{}}}})",
        R"({"rate_limits":{"seven_day":{"used_percentage":5}})",
        R"({"rate_limits":{"seven_day":{"used_percentage":5}}} {})",
        R"({"rate_limits":{"seven_day":{"used_percentage":NaN}}})",
        "{\"model\":\"\xC3\x28\",\"rate_limits\":{\"seven_day\":{\"used_percentage\":5}}}",
    };
    for (const char* text : rows) EXPECT_FALSE(StatusLineInput::decode(text).has_value()) << text;
    // A NUL byte would otherwise end the document early and hide what follows it.
    EXPECT_FALSE(StatusLineInput::decode(std::string_view("{\"a\":1}\0", 8)).has_value());
    // The length 43 includes the NUL and the x after it, so GaugeReading::decode gets the same
    // check.
    EXPECT_FALSE(GaugeReading::decode(std::string_view("{\"capturedAt\":1,\"source\":\"\",\"windows\":{}}\0x", 43)).has_value());
}

// Values pass through with no rounding or scaling: 0.30000000000000004 equals 0.1 + 0.2 as a
// double, and 1e-300 stays. capturedAt and source come from the caller, even a negative time.
TEST(StatusLineInput, CopiesValuesUnchanged) {
    const auto input = StatusLineInput::decode(
        R"({"rate_limits":{"five_hour":{"used_percentage":0.30000000000000004,"resets_at":1e-300}}})");
    ASSERT_TRUE(input.has_value());
    const auto reading = input->gaugeReading(-3.25, "oauth");
    ASSERT_TRUE(reading.has_value());
    EXPECT_EQ(reading->capturedAt, -3.25);
    EXPECT_EQ(reading->source, "oauth");
    EXPECT_EQ(reading->windows.at("five_hour"), (GaugeWindow{0.1 + 0.2, 1e-300}));
}

TEST(StatusLineInput, NeverThrowsOnHostileBytes) {
    // A fixed seed makes every run draw the same bytes. Odd i draws any byte, and even i draws
    // from a JSON-like alphabet. Lengths cycle from 0 to 63.
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::string alphabet = "{}[]\":,0123456789.eE-+ntrufalse\\ \xC3\xFF\x80rate_limits";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int i = 0; i < 2'000; ++i) {
        std::string text;
        const int length = i % 64;
        for (int k = 0; k < length; ++k)
            text.push_back(i % 2 ? static_cast<char>(byte(random)) : alphabet[pick(random)]);
        EXPECT_NO_THROW((void)StatusLineInput::decode(text));
        EXPECT_NO_THROW((void)GaugeReading::decode(text));
    }

    // 200,000 open brackets must be refused rather than parsed recursively.
    const std::string deepOpen(200'000, '[');
    EXPECT_FALSE(StatusLineInput::decode(deepOpen).has_value());
    EXPECT_FALSE(GaugeReading::decode(deepOpen).has_value());

    // Damaged copies of a real document: a byte changed, dropped or repeated.
    const std::string real = kRealistic;
    std::uniform_int_distribution<std::size_t> at(0, real.size() - 1);
    // Makes one to three edits per copy, cycling through change, drop and repeat. Taking the
    // position modulo the current size keeps it in range after earlier drops.
    for (int i = 0; i < 3'000; ++i) {
        std::string text = real;
        for (int k = 0; k <= i % 3; ++k) {
            const std::size_t p = at(random) % text.size();
            switch ((i + k) % 3) {
            case 0: text[p] = static_cast<char>(byte(random)); break;
            case 1: text.erase(p, 1); break;
            default: text.insert(p, 1, text[p]); break;
            }
        }
        EXPECT_NO_THROW((void)readingOf(text));
    }

    // Builds depth brackets under an unread key, followed by a valid five_hour window.
    auto nested = [](int depth) {
        return R"({"x":)" + std::string(depth, '[') + std::string(depth, ']') +
               R"(,"rate_limits":{"five_hour":{"used_percentage":7}}})";
    };
    // Nesting under a key nobody reads leaves the rest usable up to a sane depth; past it the
    // document is refused rather than grown into gigabytes of nodes.
    EXPECT_EQ(readingOf(nested(500)), (GaugeReading{kNow, "statusLine", {{"five_hour", {7.0, {}}}}}));
    EXPECT_FALSE(StatusLineInput::decode(nested(100'000)).has_value());

    // 8 << 20 is 8,388,608 bytes of padding. The window after it must still be read.
    const std::string huge = R"({"padding":")" + std::string(8 << 20, 'a') +
                             R"(","rate_limits":{"seven_day":{"used_percentage":9}}})";
    EXPECT_EQ(readingOf(huge), (GaugeReading{kNow, "statusLine", {{"seven_day", {9.0, {}}}}}));
}

} // namespace
} // namespace brimwell
