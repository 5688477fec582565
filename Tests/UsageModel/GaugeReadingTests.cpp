/*
 * Tests for a gauge reading: a capture time, a source text and named windows, each with an
 * optional used percentage and reset time. `encode` returns one compact JSON line, or nothing when
 * a number is not finite or the text is not valid UTF-8. `decode` is strict about the three named
 * members but lenient inside windows. `anchors` turns the recognised windows that carry a
 * percentage into fractional anchors tagged with their source. Round trips are checked bit for
 * bit.
 */
#include "UsageModel/GaugeReading.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace brimwell {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One window carrying both values.
GaugeReading fiveHourReading() {
    return GaugeReading{1'765'700'000.25, "statusLine", {{"five_hour", GaugeWindow{42.0, 1'765'717'200.0}}}};
}

// The output is parsed before it is compared, so member order and the spelling of 42 as `42` or
// `42.0` do not matter; only the absence of whitespace is checked on the raw text.
TEST(GaugeReading, EncodesOneCompactLine) {
    const auto text = fiveHourReading().encode();
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(text->find_first_of(" \n\r\t"), std::string::npos) << *text;
    const auto j = nlohmann::json::parse(*text);
    EXPECT_EQ(j, nlohmann::json::parse(R"({"capturedAt":1765700000.25,"source":"statusLine",)"
                                       R"("windows":{"five_hour":{"usedPercentage":42,"resetsAt":1765717200}}})"));
}

// Absent values are left out, not written as null, so a window with neither value becomes `{}`,
// and decoding restores it as a window with both values empty.
TEST(GaugeReading, WindowWithoutValuesIsAnEmptyObject) {
    const GaugeReading r{10, "statusLine", {{"five_hour", {}}, {"seven_day", GaugeWindow{58.0, std::nullopt}}}};
    const auto j = nlohmann::json::parse(*r.encode());
    EXPECT_EQ(j["windows"]["five_hour"], nlohmann::json::object());
    EXPECT_EQ(j["windows"]["seven_day"], nlohmann::json::parse(R"({"usedPercentage":58})"));
    EXPECT_EQ(GaugeReading::decode(*r.encode()), r);
}

// The bit-level checks catch what `==` would miss, such as `-0.0` decoding as `0.0`. The subnormal
// 5e-324, the largest double and values needing all 17 significant digits must each survive encode
// and decode unchanged.
TEST(GaugeReading, NumbersRoundTripBitForBit) {
    const double values[] = {
        0.1 + 0.2, 1e-300, 5e-324, std::numeric_limits<double>::max(), -0.0, 0.0, 42.0, 1e21,
        9007199254740993.0, 1'765'700'000.123456789, 100.0 / 3.0, -1e300, 2.2250738585072014e-308,
    };
    for (const double v : values) {
        const GaugeReading r{v, "statusLine", {{"five_hour", GaugeWindow{v, v}}, {"seven_day", GaugeWindow{-v, {}}}}};
        const auto text = r.encode();
        ASSERT_TRUE(text.has_value()) << v;
        const auto back = GaugeReading::decode(*text);
        ASSERT_TRUE(back.has_value()) << *text;
        EXPECT_EQ(*back, r) << *text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(back->capturedAt), std::bit_cast<std::uint64_t>(v)) << *text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*back->windows.at("five_hour").usedPercentage),
                  std::bit_cast<std::uint64_t>(v))
            << *text;
    }
}

// Any non-finite number stops encoding, whether in the capture time, a window's percentage or a
// reset time.
TEST(GaugeReading, NonFiniteReadingIsNotEncoded) {
    for (const double bad : {kNaN, kInf, -kInf}) {
        auto r = fiveHourReading();
        r.capturedAt = bad;
        EXPECT_FALSE(r.encode().has_value());
        r = fiveHourReading();
        r.windows["five_hour"].usedPercentage = bad;
        EXPECT_FALSE(r.encode().has_value());
        r = fiveHourReading();
        // `operator[]` adds a new window here, so the refusal is not limited to windows already
        // present.
        r.windows["other_window"].resetsAt = bad;
        EXPECT_FALSE(r.encode().has_value());
    }
    auto badText = fiveHourReading();
    // A source that is not valid UTF-8 is refused as well.
    badText.source = "\xFF";
    EXPECT_FALSE(badText.encode().has_value());
}

// Member order, extra members, surrounding whitespace and `5` versus `5.0` are all accepted. A
// required member that is missing, null or of the wrong type is refused, as are an overflowing
// capture time, trailing text, a truncated document and malformed UTF-8.
TEST(GaugeReading, DecodeIsStrictAboutTheNamedMembers) {
    const std::optional<GaugeReading> none;
    const GaugeReading empty{5, "statusLine", {}};
    const struct {
        const char* text;
        std::optional<GaugeReading> expected;
    } rows[] = {
        {R"({"capturedAt":5,"source":"statusLine","windows":{}})", empty},
        {R"({"windows":{},"source":"statusLine","capturedAt":5.0})", empty},
        {R"({"capturedAt":5,"source":"statusLine","windows":{},"extra":[1,{"a":null}]})", empty},
        {" \n{\"capturedAt\":5,\"source\":\"statusLine\",\"windows\":{}}\n", empty},
        // Missing, null or mistyped required members.
        {R"({"capturedAt":5,"windows":{}})", none},
        {R"({"capturedAt":5,"source":null,"windows":{}})", none},
        {R"({"capturedAt":5,"source":7,"windows":{}})", none},
        {R"({"source":"statusLine","windows":{}})", none},
        {R"({"capturedAt":"5","source":"statusLine","windows":{}})", none},
        {R"({"capturedAt":true,"source":"statusLine","windows":{}})", none},
        {R"({"capturedAt":1e999,"source":"statusLine","windows":{}})", none},
        {R"({"capturedAt":5,"source":"statusLine"})", none},
        {R"({"capturedAt":5,"source":"statusLine","windows":null})", none},
        {R"({"capturedAt":5,"source":"statusLine","windows":[]})", none},
        // Window members must be objects with numeric values.
        {R"({"capturedAt":5,"source":"statusLine","windows":{"five_hour":null}})", none},
        {R"({"capturedAt":5,"source":"statusLine","windows":{"five_hour":42}})", none},
        {R"({"capturedAt":5,"source":"statusLine","windows":{"five_hour":{"usedPercentage":"42"}}})", none},
        {R"({"capturedAt":5,"source":"statusLine","windows":{"five_hour":{"usedPercentage":true}}})", none},
        {R"({"capturedAt":5,"source":"statusLine","windows":{"five_hour":{"resetsAt":[1]}}})", none},
        // Not a reading at all.
        {"", none},
        {"null", none},
        {"[]", none},
        {"{}", none},
        {R"({"capturedAt":5,"source":"statusLine","windows":{}} x)", none},
        {R"({"capturedAt":5,"source":"statusLine","windows":{})", none},
        {"{\"capturedAt\":5,\"source\":\"\xC3\x28\",\"windows\":{}}", none},
    };
    for (const auto& r : rows) EXPECT_EQ(GaugeReading::decode(r.text), r.expected) << r.text;
}

// Inside a window the reader is lenient. A null or overflowing value reads as absent, unknown
// members such as `note` are ignored, and unrecognised window names are kept.
TEST(GaugeReading, DecodeKeepsUnknownWindowKeysAndReadsNullAsAbsent) {
    const auto r = GaugeReading::decode(
        R"({"capturedAt":1,"source":"x","windows":{"five_hour":{"usedPercentage":null,"resetsAt":9,"note":"hi"},)"
        R"("seven_day_sonnet":{"usedPercentage":3},"seven_day":{"usedPercentage":1e999,"resetsAt":-1e999}}})");
    ASSERT_TRUE(r.has_value());
    const GaugeReading expected{1, "x",
                                {{"five_hour", GaugeWindow{std::nullopt, 9.0}},
                                 {"seven_day_sonnet", GaugeWindow{3.0, std::nullopt}},
                                 {"seven_day", GaugeWindow{}}}};
    EXPECT_EQ(*r, expected);
}

// Only recognised weekly windows with a percentage become anchors, with the percentage divided by
// 100 and not capped: 58 gives 0.58 and 130 gives 1.3. The five-hour window lacks a percentage and
// the sonnet window yields nothing here, so two anchors result, each carrying its reset time when
// present.
TEST(GaugeReading, Anchors) {
    const GaugeReading r{1'000, "statusLine",
                         {{"seven_day_opus", GaugeWindow{130.0, 2'000.0}},
                          {"five_hour", GaugeWindow{std::nullopt, 1'500.0}},
                          {"seven_day", GaugeWindow{58.0, std::nullopt}},
                          {"seven_day_sonnet", GaugeWindow{10.0, std::nullopt}}}};
    const std::vector<Anchor> expected{
        {Date::since1970(1'000), AnchorSource::statusLine, WindowKind::weeklyAll, AnchorKind::percentage, 0.58, {}},
        {Date::since1970(1'000), AnchorSource::statusLine, WindowKind::weeklyOpus, AnchorKind::percentage, 1.3,
         Date::since1970(2'000)},
    };
    EXPECT_EQ(r.anchors(), expected);

    // Only the exact text `oauth` maps to the oauth source; every other text, including a case
    // change, a trailing space or an empty string, falls back to the status line.
    const struct {
        const char* source;
        AnchorSource expected;
    } sources[] = {{"oauth", AnchorSource::oauth},
                   {"Oauth", AnchorSource::statusLine},
                   {"oauth ", AnchorSource::statusLine},
                   {"", AnchorSource::statusLine},
                   {"syntheticLog", AnchorSource::statusLine}};
    for (const auto& s : sources) {
        auto copy = r;
        copy.source = s.source;
        for (const auto& a : copy.anchors()) EXPECT_EQ(a.source, s.expected) << '"' << s.source << '"';
    }
    EXPECT_TRUE((GaugeReading{1, "statusLine", {{"five_hour", {}}}}.anchors().empty()));
}

// Adding even an empty window makes readings unequal, and a NaN reset time makes a reading unequal
// to its own copy.
TEST(GaugeReading, EqualityIsWholeValue) {
    const auto r = fiveHourReading();
    EXPECT_EQ(r, fiveHourReading());
    auto other = r;
    other.windows["seven_day"] = {};
    EXPECT_NE(r, other);
    auto nan = r;
    nan.windows["five_hour"].resetsAt = kNaN;
    EXPECT_NE(nan, GaugeReading(nan));
}

} // namespace
} // namespace brimwell
