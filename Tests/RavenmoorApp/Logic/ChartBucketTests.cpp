/*
 * chartBucketed folds amounts per model class into four buckets, always listed opus, fable,
 * sonnet, other, with zeros for empty ones. Haiku and other share the other bucket (0.25 + 0.5 =
 * 0.75). The order of the input does not change the output.
 */
#include "RavenmoorApp/Logic/ChartBucket.hpp"

#include <gtest/gtest.h>

namespace brimwell {
namespace {

using Sums = std::array<std::pair<ChartBucket, double>, 4>;

TEST(ChartBucket, FoldsClassesInFixedOrder) {
    EXPECT_EQ(chartBucketed({}), (Sums{{{ChartBucket::opus, 0}, {ChartBucket::fable, 0},
                                        {ChartBucket::sonnet, 0}, {ChartBucket::other, 0}}}));
    EXPECT_EQ(chartBucketed({{ModelClass::haiku, 0.25}, {ModelClass::other, 0.5}}),
              (Sums{{{ChartBucket::opus, 0}, {ChartBucket::fable, 0}, {ChartBucket::sonnet, 0},
                     {ChartBucket::other, 0.75}}}));
    EXPECT_EQ(chartBucketed({{ModelClass::sonnet, 2}, {ModelClass::opus, 1}, {ModelClass::fable, 3}}),
              (Sums{{{ChartBucket::opus, 1}, {ChartBucket::fable, 3}, {ChartBucket::sonnet, 2},
                     {ChartBucket::other, 0}}}));
}

} // namespace
} // namespace brimwell
