#include "UsageModel/JsonDocument.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace brimwell {
namespace {

using nlohmann::json;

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

TEST(JsonDocument, NestingIsBounded) {
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(parseJsonDocument(nested(512)).has_value());
    EXPECT_FALSE(parseJsonDocument(nested(513)).has_value());
    EXPECT_FALSE(parseJsonDocument(std::string(1'000'000, '{')).has_value());
}

} // namespace
} // namespace brimwell
