/*
 * Pins the double-to-int64 conversions and the percent helpers for every class of double. NaN
 * becomes 0, infinities and out-of-range values saturate at the int64 limits, truncation goes
 * toward zero, and rounding goes half away from zero.
 */
#include "Platform/Numeric.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace brimwell::platform {
namespace {

constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// 2^63 is exact as a double but one past int64's maximum, so a value equal to it must saturate;
// the double just below it, 2^63 - 1024, converts exactly.
constexpr double kTwo63 = 9'223'372'036'854'775'808.0;

struct Case {
    double value;
    std::int64_t truncated;
    std::int64_t rounded;
};

TEST(Numeric, ConversionsAreDefinedForEveryDouble) {
    // 0.49999999999999994 plus 0.5 rounds to 1.0 in double arithmetic, so rounding by adding a
    // half and truncating would give 1 where 0 is expected. 9'007'199'254'740'993 has no double;
    // the literal becomes ...992, which is what both conversions see.
    const Case cases[] = {
        {0.0, 0, 0},
        {-0.0, 0, 0},
        {0.5, 0, 1},
        {-0.5, 0, -1},
        {1.5, 1, 2},
        {2.5, 2, 3},
        {-2.5, -2, -3},
        {2.4999999999999996, 2, 2},
        {0.49999999999999994, 0, 0},
        {-0.49999999999999994, 0, 0},
        {1e-300, 0, 0},
        {123456.75, 123456, 123457},
        {-123456.75, -123456, -123457},
        {kNaN, 0, 0},
        {-kNaN, 0, 0},
        {kInf, kMax, kMax},
        {-kInf, kMin, kMin},
        {kTwo63, kMax, kMax},
        {std::nextafter(kTwo63, 0.0), 9'223'372'036'854'774'784, 9'223'372'036'854'774'784},
        {-kTwo63, kMin, kMin},
        {std::nextafter(-kTwo63, -kInf), kMin, kMin},
        {std::nextafter(-kTwo63, 0.0), -9'223'372'036'854'774'784, -9'223'372'036'854'774'784},
        {1e19, kMax, kMax},
        {-1e19, kMin, kMin},
        {std::numeric_limits<double>::max(), kMax, kMax},
        {std::numeric_limits<double>::lowest(), kMin, kMin},
        {9'007'199'254'740'993.0, 9'007'199'254'740'992, 9'007'199'254'740'992},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value);
        EXPECT_EQ(saturatingInt64(c.value), c.truncated);
        EXPECT_EQ(roundedInt64(c.value), c.rounded);
    }
}

TEST(Numeric, WholePercentRoundsHalfAwayFromZero) {
    // 0.125 scales to 12.5 and rounds to 13; 1e17 scales to 1e19, past the int64 range, so it
    // saturates.
    const struct {
        double fraction;
        std::int64_t percent;
    } cases[] = {
        {0.0, 0},
        {0.125, 13},
        {-0.125, -13},
        {0.005, 1},    // 0.5 %, exactly half after scaling
        {-0.005, -1},
        {0.004999, 0},
        {0.845, 85},   // 84.5 after scaling
        {0.835, 84},
        {0.285, 28},   // 28.499999999999996 after scaling: the double, not the decimal, is rounded
        {1.0, 100},
        {1.234, 123},
        {-0.0, 0},
        {kNaN, 0},
        {kInf, kMax},
        {-kInf, kMin},
        {1e17, kMax},
        {-1e17, kMin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fraction " << c.fraction);
        EXPECT_EQ(wholePercent(c.fraction), c.percent);
    }
}

// 100 % beside a limit says it is reached: a share short of it never shows 100 at the
// precision it is printed with, and a share at or past it keeps its plain figure.
TEST(Numeric, AShareShortOfTheLimitNeverReadsOneHundred) {
    // Below 1, wholeSharePercent gives 99 where plain rounding would give 100 (0.995 scales to
    // 99.5). The cases show sharePercent keeping the scaled value unless it would print as 100:
    // 0.9996 becomes 99.9, while 0.99949 stays 99.949, which prints as 99.9 anyway. At or above 1,
    // plain figures return, so 1.125 gives 113 whole and 112.5 at one decimal.
    const struct {
        double fraction;
        std::int64_t whole;
        double oneDecimal;
    } cases[] = {
        {0.995, 99, 99.5},
        {0.99499, 99, 99.499},
        {0.9996, 99, 99.9},
        {0.99949, 99, 99.949},
        {std::nextafter(1.0, 0.0), 99, 99.9},
        {1.0, 100, 100.0},
        {1.004, 100, 100.4},
        {1.125, 113, 112.5},
        {0.845, 85, 84.5},
        {0.0, 0, 0.0},
        {-0.2, -20, -20.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fraction " << c.fraction);
        EXPECT_EQ(wholeSharePercent(c.fraction), c.whole);
        EXPECT_NEAR(sharePercent(c.fraction, 1), c.oneDecimal, 1e-9);
    }
    // NaN stays NaN as a share, but is 0 as a whole number.
    EXPECT_EQ(wholeSharePercent(kInf), kMax);
    EXPECT_TRUE(std::isnan(sharePercent(kNaN, 0)));
    EXPECT_EQ(wholeSharePercent(kNaN), 0);
}

} // namespace
} // namespace brimwell::platform
