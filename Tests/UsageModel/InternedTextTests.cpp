/*
 * Tests for interned text handles. Each handle must compare, order and hash exactly as its string
 * does, whatever order the texts were first seen in. Threads that intern the same texts at the
 * same time must each get the same id for a given text.
 */
#include "UsageModel/InternedText.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace brimwell {
namespace {

// "B" sorts before "a" in byte order, the embedded NUL is part of the text, and "a" appears twice
// so that equal texts meet as separate handles.
TEST(InternedText, ComparesAsItsTextDoes) {
    // Texts that tell byte order from length order and from the order they were first seen.
    const std::vector<std::string> texts = {"", "b", "a", "ab", "B", std::string("a\0b", 3), "claude-opus-4-6",
                                            "\xc3\xa9", "a", "zz", std::string(40, 'x')};
    for (const auto& x : texts) {
        for (const auto& y : texts) {
            const InternedText ix(x), iy(y);
            SCOPED_TRACE("'" + x + "' vs '" + y + "'");
            EXPECT_EQ(ix == iy, x == y);
            EXPECT_EQ(ix < iy, x < y);
            EXPECT_EQ(ix == y, x == y);
            EXPECT_EQ(ix.str(), x);
            if (x == y) {
                EXPECT_EQ(std::hash<InternedText>{}(ix), std::hash<InternedText>{}(iy));
            }
        }
    }
    EXPECT_TRUE(InternedText().empty());
    // The default handle and the empty text are the same handle.
    EXPECT_EQ(InternedText(""), InternedText());
    EXPECT_EQ(InternedText(std::string("a\0b", 3)).size(), 3u);

    // Sorted handles come in the texts' order.
    std::vector<InternedText> handles(texts.begin(), texts.end());
    std::sort(handles.begin(), handles.end());
    std::vector<std::string> sorted = texts;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i) EXPECT_EQ(handles[i].str(), sorted[i]);
    // The duplicate "a" collapses in both sets, so the sizes match only if equal texts give equal
    // handles.
    EXPECT_EQ(std::set<InternedText>(handles.begin(), handles.end()).size(),
              std::set<std::string>(texts.begin(), texts.end()).size());
}

// Odd-numbered threads walk the texts backwards, so threads meet fresh texts from both ends and
// collide in the middle.
TEST(InternedText, ThreadsInterningTheSameTextsGetTheSameHandles) {
    // Several threads meet new texts at once; each text must end with one number.
    constexpr int kThreads = 4, kTexts = 3'000;
    std::vector<std::vector<std::uint32_t>> ids(kThreads, std::vector<std::uint32_t>(kTexts));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &ids] {
            for (int i = 0; i < kTexts; ++i) {
                const int k = (t % 2 ? kTexts - 1 - i : i);
                const InternedText text("interned-text-test-" + std::to_string(k));
                ids[static_cast<std::size_t>(t)][static_cast<std::size_t>(k)] = text.id();
                EXPECT_EQ(text.str(), "interned-text-test-" + std::to_string(k));
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Every thread must agree with the first one's ids, and the first must hold 3000 distinct ids,
    // one for each distinct text.
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(ids[static_cast<std::size_t>(t)], ids[0]);
    EXPECT_EQ(std::set<std::uint32_t>(ids[0].begin(), ids[0].end()).size(), static_cast<std::size_t>(kTexts));
}

} // namespace
} // namespace brimwell
