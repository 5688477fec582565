/*
 * Pins the text NumberText makes from fractions: whole and decimal percentages, a share of a limit
 * that must not read 100% early, fixed-point numbers and burn rates. Out-of-range or non-finite
 * input turns into a dash rather than a number. The last test runs some of the same calls under
 * locales with other decimal marks.
 */
#include "RavenmoorApp/Logic/NumberText.hpp"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Support/ForeignNumericLocale.hpp"

namespace brimwell {
namespace {

// Infinity is used for both signs in the tables below.
constexpr double inf = std::numeric_limits<double>::infinity();

// Ties round away from zero (0.375 gives 38, -0.045 gives -5), and -0.004 reads "0%" with no minus
// sign. 1e15 still prints in full, but 1e17 and every non-finite value give the dash.
TEST(NumberText, WholePercent) {
    const struct {
        double fraction;
        const char* text;
    } cases[] = {
        {0.0, "0%"},   {0.374, "37%"},  {0.375, "38%"},  {-0.045, "-5%"}, {1.5, "150%"},
        {0.005, "1%"}, {-0.004, "0%"},  {1e15, "100000000000000000%"},
        {NAN, "\u2014"}, {inf, "\u2014"}, {-inf, "\u2014"}, {1e17, "\u2014"}, {-1e17, "\u2014"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberText::wholePercent(c.fraction), c.text) << c.fraction;
        // percentDigits must equal wholePercent without its trailing sign; the dash has none, so
        // it is compared unchanged.
        std::string digits = c.text;
        if (digits.back() == '%') digits.pop_back();
        EXPECT_EQ(NumberText::percentDigits(c.fraction), digits) << c.fraction;
    }
}

// Below 1 the share never rounds up to 100 (0.995 and 0.9996 read 99), while values away from the
// edge round as usual (0.845 gives 85). From 1 upward, 1.005 included, it reads 100.
TEST(NumberText, ShareOfALimitReadsOneHundredOnlyWhenReached) {
    const struct {
        double fraction;
        const char* text;
    } cases[] = {
        {0.995, "99%"}, {0.9996, "99%"}, {1.0, "100%"}, {1.004, "100%"}, {1.005, "100%"},
        {0.845, "85%"}, {0.375, "38%"},  {NAN, "\u2014"}, {1e17, "\u2014"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberText::sharePercent(c.fraction), c.text) << c.fraction;
        std::string digits = c.text;
        if (digits.back() == '%') digits.pop_back();
        EXPECT_EQ(NumberText::shareDigits(c.fraction), digits) << c.fraction;
    }

    const struct {
        double fraction;
        int decimals;
        const char* text;
    } withDecimals[] = {
        {0.9996, 1, "99.9%"},   {0.9995, 1, "99.9%"}, {0.99949, 1, "99.9%"}, {1.0, 1, "100.0%"},
        {1.0004, 1, "100.0%"},  {0.123, 1, "12.3%"},  {-0.0004, 1, "0.0%"},  {0.99996, 2, "99.99%"},
        {0.995, 0, "99%"},      {0.9999999999999, 12, "99.999999999%"},
        {NAN, 1, "\u2014"},     {1e17, 1, "\u2014"},
    };
    for (const auto& c : withDecimals)
        EXPECT_EQ(NumberText::sharePercent(c.fraction, c.decimals), c.text) << c.fraction << " at " << c.decimals;
}

TEST(NumberText, FixedAndBurnRate) {
    EXPECT_EQ(NumberText::fixed(1.234, 2), "1.23");
    // Rounding to zero drops the minus sign, while -0.06 keeps it as -0.1.
    EXPECT_EQ(NumberText::fixed(-0.04, 1), "0.0");
    EXPECT_EQ(NumberText::fixed(-0.06, 1), "-0.1");
    EXPECT_EQ(NumberText::fixed(NAN, 1), "\u2014");
    const struct {
        double ratio;
        const char* text;
    } rates[] = {{1.24, "1.2\u00D7"}, {0.0, "0.0\u00D7"}, {-3, "0.0\u00D7"}, {12, "9.9\u00D7"},
                 {NAN, "0.0\u00D7"},  {inf, "9.9\u00D7"}, {0.96, "1.0\u00D7"}};
    for (const auto& r : rates) EXPECT_EQ(NumberText::burnRate(r.ratio), r.text) << r.ratio;
}

TEST(NumberText, DecimalPointIsAFullStopInEveryLocale) {
    for (const char* point : {"<U002C>", "<U066B>"}) { // a German and a Pashto desktop
        const testing::ForeignNumericLocale locale(point);
        // The test skips when the system cannot generate the locale, rather than failing.
        if (!locale.active()) GTEST_SKIP() << "localedef cannot build a locale here";
        EXPECT_EQ(NumberText::burnRate(1.24), "1.2\u00D7") << point;
        EXPECT_EQ(NumberText::fixed(-1.255, 2), "-1.25") << point;
        EXPECT_EQ(NumberText::fixed(1234567.5, 1), "1234567.5") << point;
        EXPECT_EQ(NumberText::wholePercent(0.375), "38%") << point;
    }
}

} // namespace
} // namespace brimwell
