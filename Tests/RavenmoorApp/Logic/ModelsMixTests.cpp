/*
 * Checks how ModelsMix turns a per-model-class usage map into labelled percentage rows, a note
 * when two classes share one weekly cap, and the widths of a stacked bar's segments. The rows feed
 * both the table and the widths, so each test builds rows first and measures what comes out.
 */
#include "RavenmoorApp/Logic/ModelsMix.hpp"

#include <gtest/gtest.h>

namespace brimwell {
namespace {

// Joins each row's name and percent text with a space, so a whole table compares as one vector of
// strings.
std::vector<std::string> names(const std::vector<ModelsMix::Row>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.name + " " + r.percent);
    return out;
}

TEST(ModelsMix, RowsTable) {
    struct Case {
        std::map<ModelClass, double> byClass;
        std::vector<std::string> rows;
    };
    // Zero and negative amounts drop out of the rows, while Fable's 1 part in 1000 still gets a
    // row even though it prints as 0%.
    const Case cases[] = {
        {{}, {}},
        {{{ModelClass::opus, 0}, {ModelClass::sonnet, -1}}, {}},
        {{{ModelClass::sonnet, 5}}, {"Sonnet 100%"}},
        {{{ModelClass::sonnet, 1}, {ModelClass::opus, 1}, {ModelClass::haiku, 2}}, {"Haiku 50%", "Opus 25%", "Sonnet 25%"}},
        {{{ModelClass::other, 999}, {ModelClass::fable, 1}, {ModelClass::opus, 0}}, {"Other 100%", "Fable 0%"}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(ModelsMix::rows({c.byClass})), c.rows);
}

TEST(ModelsMix, SharedCapNote) {
    // 45 + 26 = 71 of a 100 total, the figure the note must quote.
    ModelBreakdown m{{{ModelClass::opus, 45}, {ModelClass::fable, 26}, {ModelClass::sonnet, 29}}};
    EXPECT_EQ(ModelsMix::sharedCapNote(m),
              "Opus and Fable share the same weekly cap \u2014 together they are 71% of this week.");
    // With Fable gone the pair no longer exists, so there is no note, yet the Opus share stays
    // positive. An empty breakdown gives 0.
    m.byClass.erase(ModelClass::fable);
    EXPECT_EQ(ModelsMix::sharedCapNote(m), std::nullopt);
    EXPECT_GT(ModelsMix::opusClassShare(m), 0);
    EXPECT_EQ(ModelsMix::opusClassShare({}), 0);
}

TEST(ModelsMix, SegmentWidths) {
    const ModelBreakdown four{{{ModelClass::opus, 40}, {ModelClass::sonnet, 30}, {ModelClass::fable, 29.9},
                               {ModelClass::haiku, 0.1}}};
    const auto widths = ModelsMix::segmentWidths(ModelsMix::rows(four), 300);
    ASSERT_EQ(widths.size(), 4u);
    // Four segments share 295.5 of the 300 points, 4.5 less than the full width, and the first
    // gets its 40% of that.
    EXPECT_DOUBLE_EQ(widths[0], 0.4 * 295.5);
    EXPECT_DOUBLE_EQ(widths[3], 3); // 0.1 % still shows
    const auto one = ModelsMix::segmentWidths(ModelsMix::rows({{{ModelClass::opus, 1}}}), 300);
    // A single row fills the whole width, with nothing taken off.
    EXPECT_EQ(one, std::vector<double>{300});
}

} // namespace
} // namespace brimwell
