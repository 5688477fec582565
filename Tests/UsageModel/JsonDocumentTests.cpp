/*
 * Tests for the JSON readers. `parseJsonDocument` accepts exactly one strict document and returns
 * nothing on any error. It nests at most 512 levels deep, and it reads up to eight overflowing
 * numbers as null. `parseJsonDocumentExactly` also refuses numbers whose parsed value would not
 * write back the same, and puts a reason that names the problem into the caller's string.
 */
#include "UsageModel/JsonDocument.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace brimwell {
namespace {

using nlohmann::json;

// An overflowing magnitude of either sign becomes null and an underflowing one becomes 0.0, while
// a number inside quotes stays text. Eight such numbers pass but nine refuse the whole document,
// and a malformed document fails even when it holds them.
TEST(JsonDocument, OverflowingNumbersReadAsNull) {
    const struct {
        std::string text;
        std::optional<json> expected;
    } rows[] = {
        {"1e999", json(nullptr)},
        {"-1e999", json(nullptr)},
        {R"({"a":1e999,"b":[2, -1E+400 ,3],"c":1e-999})", json::parse(R"({"a":null,"b":[2,null,3],"c":0.0})")},
        {R"({"a":"1e999"})", json::parse(R"({"a":"1e999"})")},
        {"[1e999,1e999,1e999,1e999,1e999,1e999,1e999,1e999]", json(std::vector<json>(8, nullptr))},
        // More than a handful is not a document anybody meant.
        {"[1e999,1e999,1e999,1e999,1e999,1e999,1e999,1e999,1e999]", std::nullopt},
        {"[1e999", std::nullopt},
        {"[1e999 x]", std::nullopt},
    };
    for (const auto& r : rows) EXPECT_EQ(parseJsonDocument(r.text), r.expected) << r.text;
}

// Empty or blank input, a second document, trailing bytes after a NUL, malformed UTF-8, a lone
// surrogate escape, single quotes, trailing commas, comments, NaN and leading zeros all fail.
TEST(JsonDocument, RejectsWhatIsNotExactlyOneDocument) {
    for (const std::string& text :
         {std::string(), std::string(" "), std::string("{} {}"), std::string("{}x"), std::string("{\"a\":1}\0x", 9),
          std::string("\0", 1), std::string("[\"\xC3\x28\"]"), std::string("[\"\xED\xA0\x80\"]"),
          std::string("{'a':1}"), std::string("[1,]"), std::string("// c\n{}"), std::string("NaN"),
          std::string("[01]"), std::string("\"\\ud800\"")})
        EXPECT_FALSE(parseJsonDocument(text).has_value()) << text;
    EXPECT_EQ(parseJsonDocument(" \t\r\n{\"k\":[true,false,null,-0.5,\"\\u00e9\"]}\n"),
              json::parse(R"({"k":[true,false,null,-0.5,"é"]})"));
}

// 512 levels pass and 513 fail; a million unclosed braces also return nothing.
TEST(JsonDocument, NestingIsBounded) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(parseJsonDocument(nested(512)).has_value());
    EXPECT_FALSE(parseJsonDocument(nested(513)).has_value());
    EXPECT_FALSE(parseJsonDocument(std::string(1'000'000, '{')).has_value());
}

// For a caller that writes the document back: only numbers that come back as written.
TEST(JsonDocument, ExactlyRefusesNumbersThatWouldNotComeBack) {
    // The kept rows include trailing zeros and exponents, so a value must come back, not its
    // spelling. The refused rows need more range than a 64-bit integer or more precision than a
    // double, or they overflow or underflow.
    const struct {
        const char* number;
        bool kept;
    } rows[] = {
        {"0", true},
        {"-0", true},
        {"-0.0", true},
        {"1.5", true},
        {"2.50", true},
        {"1E2", true},
        {"100.0", true},
        {"0.1", true},
        {"1e-7", true},
        {"18446744073709551615", true},
        {"-9223372036854775808", true},
        {"1.7976931348623157e308", true},
        {"5e-324", true},
        {"18446744073709551616", false},
        {"-9223372036854775809", false},
        {"123456789012345678901234567890", false},
        {"0.1000000000000000000001", false},
        {"3.141592653589793238", false},
        {"1e999", false},
        {"1e-999", false},
    };
    // Each number sits inside an array in an object, and a refusal must quote that number as
    // written.
    for (const auto& r : rows) {
        const std::string text = std::string(R"({"n":[)") + r.number + "]}";
        std::string refusal;
        const auto parsed = parseJsonDocumentExactly(text, &refusal);
        EXPECT_EQ(parsed.has_value(), r.kept) << r.number;
        if (!r.kept) {
            EXPECT_NE(refusal.find(r.number), std::string::npos) << refusal;
        }
        // The lenient reader keeps all but the out-of-range ones.
        EXPECT_TRUE(parseJsonDocument(text).has_value()) << r.number;
    }
}

// The NUL follows the 7-byte document `{"a":1}`, so its offset is 7; each reason must appear in
// the refusal text.
TEST(JsonDocument, ExactlyKeepsTheOtherRefusalsAndSaysWhy) {
    const struct {
        std::string text;
        std::string reason;
    } rows[] = {
        {std::string("{\"a\":1}\0x", 9), "a NUL byte at offset 7"},
        {std::string(513, '[') + std::string(513, ']'), "nested deeper than 512 levels"},
        {"{\"a\":tru}", "syntax error"},
    };
    for (const auto& r : rows) {
        std::string refusal;
        EXPECT_FALSE(parseJsonDocumentExactly(r.text, &refusal).has_value()) << r.reason;
        EXPECT_NE(refusal.find(r.reason), std::string::npos) << refusal;
    }
    // The refusal string is optional, and a valid document comes back unchanged.
    EXPECT_EQ(parseJsonDocumentExactly(R"({"k":[true,null,"x",-2]})"), json::parse(R"({"k":[true,null,"x",-2]})"));
}

} // namespace
} // namespace brimwell
