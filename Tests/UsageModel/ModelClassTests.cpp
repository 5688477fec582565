/*
 * Checks how a raw model name maps to a ModelClass. It also checks the display name, opus-class
 * flag and bucket derived from each class, and bucketed summing into three fixed buckets. For each
 * EffortLevel it checks the label, index, step-down and command, and which levels each class
 * offers. Each test runs a table, and a trace or streamed message names the failing row.
 */
#include "UsageModel/EffortLevel.hpp"
#include "UsageModel/ModelClass.hpp"

#include <gtest/gtest.h>

#include <string>

namespace brimwell {
namespace {

// Matching ignores case and needs the word's letters to be contiguous, so "op us" and "opu" are
// other. When several words appear, the precedence below decides, not their order in the name.
TEST(ModelClass, ClassifiesModelNamesByFirstMatchingWord) {
    const struct {
        std::string name;
        ModelClass expected;
    } cases[] = {
        {"claude-opus-4-1-20250805", ModelClass::opus},
        {"CLAUDE-OPUS-4", ModelClass::opus},
        {"Claude Opus", ModelClass::opus},
        {"claude-sonnet-4-5-20250929", ModelClass::sonnet},
        {"claude-3-5-haiku-20241022", ModelClass::haiku},
        {"claude-fable-1", ModelClass::fable},
        // Precedence: fable > opus > sonnet > haiku, wherever the words stand.
        {"opus-fable", ModelClass::fable},
        {"fable-opus", ModelClass::fable},
        {"sonnet-opus", ModelClass::opus},
        {"haiku-sonnet", ModelClass::sonnet},
        {"haiku-other", ModelClass::haiku},
        // No word: other.
        {"", ModelClass::other},
        {"<synthetic>", ModelClass::other},
        {"gpt-4o", ModelClass::other},
        {"op us", ModelClass::other},
        {"opu", ModelClass::other},
        // Unicode lower case: the Kelvin sign lower-cases to "k"; full-width letters stay apart.
        {"HAI\xE2\x84\xAAU", ModelClass::haiku},
        {"\xEF\xBC\xAF\xEF\xBD\x90\xEF\xBD\x95\xEF\xBD\x93", ModelClass::other},
        {"\xFF\xFEopus\xC3", ModelClass::opus},
    };
    // The name is quoted in the message so an empty name still shows up in a failure.
    for (const auto& c : cases)
        EXPECT_EQ(modelClassFromRawModel(c.name), c.expected) << '"' << c.name << '"';
}

// Opus and fable both count as opus class and share one bucket. Haiku joins other in a single
// bucket, which is why that bucket's label names both.
TEST(ModelClass, DerivedMembers) {
    const struct {
        ModelClass cls;
        const char* display;
        bool opusClass;
        ModelBucket bucket;
    } rows[] = {
        {ModelClass::opus, "Opus", true, ModelBucket::opusClass},
        {ModelClass::fable, "Fable", true, ModelBucket::opusClass},
        {ModelClass::sonnet, "Sonnet", false, ModelBucket::sonnet},
        {ModelClass::haiku, "Haiku", false, ModelBucket::other},
        {ModelClass::other, "Other", false, ModelBucket::other},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(rawValue(r.cls));
        EXPECT_EQ(displayName(r.cls), r.display);
        EXPECT_EQ(isOpusClass(r.cls), r.opusClass);
        EXPECT_EQ(bucket(r.cls), r.bucket);
    }
    EXPECT_EQ(label(ModelBucket::opusClass), "Opus-class");
    EXPECT_EQ(label(ModelBucket::sonnet), "Sonnet");
    EXPECT_EQ(label(ModelBucket::other), "Haiku & other");
}

// bucketed returns all three buckets in fixed order even when empty, summing by class. Haiku 1 +
// other 2 = 3 in other, and opus 0.5 + fable 0.25 = 0.75. Negative values like sonnet −1 pass
// through unclamped.
TEST(ModelClass, BucketedAlwaysGivesThreeBucketsInOrder) {
    using Result = std::array<std::pair<ModelBucket, double>, 3>;
    EXPECT_EQ(bucketed({}), (Result{{{ModelBucket::opusClass, 0.0}, {ModelBucket::sonnet, 0.0},
                                     {ModelBucket::other, 0.0}}}));
    EXPECT_EQ(bucketed({{ModelClass::haiku, 1}, {ModelClass::other, 2}, {ModelClass::fable, 3}}),
              (Result{{{ModelBucket::opusClass, 3.0}, {ModelBucket::sonnet, 0.0},
                       {ModelBucket::other, 3.0}}}));
    EXPECT_EQ(bucketed({{ModelClass::opus, 0.5}, {ModelClass::fable, 0.25}, {ModelClass::sonnet, -1}}),
              (Result{{{ModelBucket::opusClass, 0.75}, {ModelBucket::sonnet, -1.0},
                       {ModelBucket::other, 0.0}}}));
}

// Index runs 0 to 4 from low to max, and stepDown gives the next lower level, with nullopt at low.
// The command is "/effort " followed by the raw text.
TEST(EffortLevel, DerivedMembers) {
    const struct {
        EffortLevel level;
        const char* label;
        int index;
        std::optional<EffortLevel> down;
        const char* command;
    } rows[] = {
        {EffortLevel::low, "Low", 0, std::nullopt, "/effort low"},
        {EffortLevel::medium, "Medium", 1, EffortLevel::low, "/effort medium"},
        {EffortLevel::high, "High", 2, EffortLevel::medium, "/effort high"},
        {EffortLevel::xhigh, "X-High", 3, EffortLevel::high, "/effort xhigh"},
        {EffortLevel::max, "Max", 4, EffortLevel::xhigh, "/effort max"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(rawValue(r.level));
        EXPECT_EQ(label(r.level), r.label);
        EXPECT_EQ(index(r.level), r.index);
        EXPECT_EQ(stepDown(r.level), r.down);
        EXPECT_EQ(command(r.level), r.command);
    }
    EXPECT_EQ(defaultEffortLevel(), EffortLevel::high);
}

// Haiku offers no level; every other class offers all five, in order from low to max.
TEST(EffortLevel, NoLevelIsOfferedOnHaiku) {
    const std::vector<EffortLevel> all{EffortLevel::low, EffortLevel::medium, EffortLevel::high,
                                       EffortLevel::xhigh, EffortLevel::max};
    for (const ModelClass c : allCases<ModelClass>())
        EXPECT_EQ(availableEffortLevels(c), c == ModelClass::haiku ? std::vector<EffortLevel>{} : all)
            << rawValue(c);
}

} // namespace
} // namespace brimwell
