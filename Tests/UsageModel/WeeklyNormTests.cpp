/*
 * Checks WeeklyNorm's empty value, how its basis drives the curve label and two capability flags,
 * and its sample count and scaling. The table walks allCases in order, so a reordered or added
 * basis fails the test.
 */
#include "UsageModel/WeeklyNorm.hpp"

#include <gtest/gtest.h>

namespace brimwell {
namespace {

using Basis = WeeklyNorm::Basis;

TEST(WeeklyNorm, EmptyNorm) {
    const auto empty = WeeklyNorm::empty();
    // The empty norm has basis none and an empty list, and with a zero first field scaled(3) gives
    // 0.
    EXPECT_EQ(empty, (WeeklyNorm{0, {}, Basis::none, 1.1, 0.74}));
    EXPECT_EQ(empty.sampleCount(), 0);
    EXPECT_EQ(empty.curveLabel(), "");
    EXPECT_FALSE(empty.hasTypicalCurve());
    EXPECT_FALSE(empty.supportsUnderUseClaims());
    EXPECT_EQ(empty.scaled(3), 0);
}

TEST(WeeklyNorm, MembersByBasis) {
    const struct {
        Basis basis;
        const char* raw;
        const char* label;
        bool underUse;
        bool typicalCurve;
    } rows[] = {
        {Basis::median, "median", "a typical week for you", true, true},
        {Basis::mean, "mean", "your last two weeks", true, true},
        {Basis::single, "single", "last week", false, true},
        {Basis::currentPace, "currentPace", "your current pace", false, false},
        {Basis::none, "none", "", false, false},
    };
    ASSERT_EQ(allCases<Basis>().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& r = rows[i];
        EXPECT_EQ(allCases<Basis>()[i], r.basis);
        EXPECT_EQ(rawValue(r.basis), r.raw);
        // The rows give under-use claims only to median and mean, and no typical curve to
        // currentPace and none.
        const WeeklyNorm norm{2, {1, 3}, r.basis, 1.2, 0.8};
        EXPECT_EQ(norm.curveLabel(), r.label) << r.raw;
        EXPECT_EQ(norm.supportsUnderUseClaims(), r.underUse) << r.raw;
        EXPECT_EQ(norm.hasTypicalCurve(), r.typicalCurve) << r.raw;
    }
    const WeeklyNorm norm{4, {3, 5, 4}, Basis::median, 1.1, 0.74};
    // sampleCount is the length of the list, 3 here, not the first field's 4, while scaled
    // multiplies the first field: 4 * 0.25 = 1.
    EXPECT_EQ(norm.sampleCount(), 3);
    EXPECT_EQ(norm.scaled(0.25), 1);
}

} // namespace
} // namespace brimwell
