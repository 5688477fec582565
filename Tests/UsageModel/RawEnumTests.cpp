/*
 * Checks the raw-text machinery shared by the model's enums. This covers the order of allCases,
 * rawValue and fromRawValue in both directions, the JSON string form, and exact byte matching. It
 * also covers the byte-wise order used to break ties between equal map values, and use in constant
 * expressions. One template helper runs the same checks on each enum, given its expected texts.
 */
#include "UsageModel/Anchor.hpp"
#include "UsageModel/EffortLevel.hpp"
#include "UsageModel/ModelClass.hpp"
#include "UsageModel/TokenCategory.hpp"
#include "UsageModel/WindowKind.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <vector>

namespace brimwell {
namespace {

// Checks that allCases lists exactly `texts` in order, that every text makes its case back,
// that the JSON form is the raw text, and that near misses of each text make no case.
template <typename E>
void expectRawTexts(const std::vector<std::string>& texts) {
    // Stopping on a size mismatch keeps the loop from indexing texts out of range.
    const auto cases = allCases<E>();
    ASSERT_EQ(cases.size(), texts.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(rawValue(cases[i]), texts[i]);
        EXPECT_EQ(fromRawValue<E>(texts[i]), cases[i]);
        EXPECT_EQ(nlohmann::json(cases[i]), nlohmann::json(texts[i]));
        EXPECT_EQ(nlohmann::json(texts[i]).get<E>(), cases[i]);

        // Each near miss changes one thing: a capital first letter, a leading or trailing space or
        // newline, one byte dropped, or a trailing NUL. The NUL keeps the string one byte longer,
        // so the match must compare full length.
        std::string upper = texts[i];
        upper[0] = static_cast<char>(std::toupper(upper[0]));
        for (const std::string& miss : {upper, " " + texts[i], texts[i] + " ", texts[i] + "\n",
                                        texts[i].substr(0, texts[i].size() - 1), texts[i] + std::string(1, '\0')}) {
            EXPECT_FALSE(fromRawValue<E>(miss).has_value()) << '"' << miss << '"';
            EXPECT_THROW(nlohmann::json(miss).get<E>(), nlohmann::json::exception);
        }
    }
    // Neither an empty text nor a JSON number is accepted. JSON decoding throws instead of falling
    // back to some case.
    EXPECT_FALSE(fromRawValue<E>("").has_value());
    EXPECT_THROW(nlohmann::json(0).get<E>(), nlohmann::json::exception);
}

// The order of each list is the order allCases must give, not raw-text order.
TEST(RawEnum, TextsAndOrderOfEveryCase) {
    expectRawTexts<ModelClass>({"opus", "fable", "sonnet", "haiku", "other"});
    expectRawTexts<ModelBucket>({"opusClass", "sonnet", "other"});
    expectRawTexts<EffortLevel>({"low", "medium", "high", "xhigh", "max"});
    expectRawTexts<TokenCategory>({"input", "output", "cacheCreation", "cacheRead"});
    expectRawTexts<WindowKind>({"session5h", "weeklyAll", "weeklyOpus"});
    expectRawTexts<AnchorSource>({"statusLine", "oauth", "syntheticLog"});
    expectRawTexts<AnchorKind>({"percentage", "ceiling"});
}

// The status-line window names are not WindowKind raw texts, so they must be mapped before any
// lookup.
TEST(RawEnum, StatusLineKeysAreNotRawTexts) {
    for (const char* key : {"five_hour", "seven_day", "seven_day_opus"})
        EXPECT_FALSE(fromRawValue<WindowKind>(key).has_value()) << key;
}

// Ties between equal map values go to the key whose raw text sorts first byte by byte.
TEST(RawEnum, TieOrderIsByRawText) {
    // Byte order of the raw texts gives fable, haiku, opus, other, sonnet, unlike the declaration
    // order checked above.
    auto classes = allCases<ModelClass>();
    std::sort(classes.begin(), classes.end(), rawTextLess<ModelClass>);
    EXPECT_EQ(classes, (std::array{ModelClass::fable, ModelClass::haiku, ModelClass::opus,
                                   ModelClass::other, ModelClass::sonnet}));

    auto efforts = allCases<EffortLevel>();
    std::sort(efforts.begin(), efforts.end(), rawTextLess<EffortLevel>);
    EXPECT_EQ(efforts, (std::array{EffortLevel::high, EffortLevel::low, EffortLevel::max,
                                   EffortLevel::medium, EffortLevel::xhigh}));
}

// static_assert proves these run at compile time. "Fable" yields an empty optional there too.
TEST(RawEnum, AllCasesIsUsableAtCompileTime) {
    static_assert(allCases<WindowKind>().size() == 3);
    static_assert(rawValue(EffortLevel::xhigh) == "xhigh");
    static_assert(fromRawValue<ModelClass>("fable") == ModelClass::fable);
    static_assert(!fromRawValue<ModelClass>("Fable"));
}

} // namespace
} // namespace brimwell
