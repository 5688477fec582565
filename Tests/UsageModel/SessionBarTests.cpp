/*
 * Checks SessionBlock's dominant class and how SessionBar turns a fill fraction and cap basis into
 * a SessionCapReadout. It also checks that readout's fraction and equality, the per-basis flags,
 * and the bar's duration. Blocks and bars start at a fixed instant and span 18,000 seconds, five
 * hours.
 */
#include "UsageModel/SessionBar.hpp"
#include "UsageModel/SessionBlock.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace brimwell {
namespace {

using MC = ModelClass;
using Basis = SessionCapBasis;
using Readout = SessionCapReadout;
const Date t0 = Date::since1970(1'765'000'000);

// An empty map gives other. Ties go to the smaller raw text, so opus beats sonnet and fable beats
// opus.
TEST(SessionBlock, DominantClass) {
    const struct {
        const char* name;
        std::map<MC, double> byClass;
        MC expected;
    } rows[] = {
        {"empty", {}, MC::other},
        {"one entry", {{MC::haiku, 0.1}}, MC::haiku},
        {"largest", {{MC::opus, 0.2}, {MC::sonnet, 0.7}, {MC::fable, 0.1}}, MC::sonnet},
        // Ties: the smaller raw text, as for every other map's top entry.
        {"opus ties sonnet", {{MC::sonnet, 0.5}, {MC::opus, 0.5}}, MC::opus},
        {"opus ties fable", {{MC::opus, 0.5}, {MC::fable, 0.5}}, MC::fable},
    };
    for (const auto& r : rows) {
        const SessionBlock block{t0, t0 + 18'000, 1, r.byClass, false};
        EXPECT_EQ(block.dominantClass(), r.expected) << r.name;
    }
}

// ownCeiling and liveGauge clamp a measured fill to 1: 1.3 and 1.0001 both read 1. learnedScale
// keeps up to 1.05 as an estimate, and 1.0500001 already reads at or over cap. uncalibrated is
// unknown at any fill.
TEST(SessionBar, CapReadout) {
    const struct {
        Basis basis;
        double fill;
        Readout expected;
    } rows[] = {
        {Basis::ownCeiling, 1.3, Readout::measured(1)},
        {Basis::ownCeiling, 0.4, Readout::measured(0.4)},
        {Basis::liveGauge, 1.0001, Readout::measured(1)},
        {Basis::learnedScale, 1.05, Readout::estimated(1.05)},
        {Basis::learnedScale, 1.0500001, Readout::atOrOverCap()},
        {Basis::learnedScale, 0.3, Readout::estimated(0.3)},
        {Basis::uncalibrated, 0.3, Readout::unknown()},
        {Basis::uncalibrated, 7, Readout::unknown()},
    };
    for (const auto& r : rows) {
        // Every other field is fixed, so only fill and basis vary between rows.
        const SessionBar bar{t0, t0 + 18'000, r.fill, 0.1, {}, false, r.basis};
        EXPECT_EQ(bar.capReadout(), r.expected) << rawValue(r.basis) << ' ' << r.fill;
    }
}

// Only measured and estimated carry a fraction. Equality compares both kind and value, so a NaN
// estimate is unequal to itself.
TEST(SessionBar, ReadoutEqualityAndFraction) {
    EXPECT_EQ(Readout::measured(0.5).fraction(), 0.5);
    EXPECT_EQ(Readout::estimated(1.2).fraction(), 1.2);
    EXPECT_EQ(Readout::atOrOverCap().fraction(), std::nullopt);
    EXPECT_EQ(Readout::unknown().fraction(), std::nullopt);
    EXPECT_NE(Readout::measured(0.5), Readout::estimated(0.5));
    EXPECT_NE(Readout::measured(0.5), Readout::measured(0.6));
    EXPECT_EQ(Readout::atOrOverCap(), Readout::atOrOverCap());
    EXPECT_NE(Readout::atOrOverCap(), Readout::unknown());
    const auto notANumber = Readout::estimated(std::numeric_limits<double>::quiet_NaN());
    EXPECT_NE(notANumber, notANumber);
}

// Only ownCeiling and liveGauge are trustworthy. Every basis but uncalibrated reads as a
// percentage.
TEST(SessionBar, BasisFlagsAndDuration) {
    const struct {
        Basis basis;
        bool percentage;
        bool trustworthy;
    } rows[] = {
        {Basis::ownCeiling, true, true},
        {Basis::liveGauge, true, true},
        {Basis::learnedScale, true, false},
        {Basis::uncalibrated, false, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(isPercentage(r.basis), r.percentage) << rawValue(r.basis);
        EXPECT_EQ(isTrustworthy(r.basis), r.trustworthy) << rawValue(r.basis);
    }
    // Duration is end minus start in seconds: 5 × 3600 = 18,000.
    const SessionBar bar{t0, t0 + 5 * 3600, 0, 0, {}, false, Basis::uncalibrated};
    EXPECT_EQ(bar.duration(), 18'000);
}

} // namespace
} // namespace brimwell
