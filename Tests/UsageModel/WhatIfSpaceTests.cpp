/*
 * Checks WhatIfSpace, which estimates how usage changes if work moves to another model class or
 * effort level. modelFactor reprices the per-family mix by price ratios, and effortFactor rescales
 * the output share by effort multipliers measured from an anchor effort. factor multiplies the
 * two, applies says whether a choice moves usage enough to matter, and cheapestCombination picks
 * the lowest-priced model with an effort.
 */
#include "UsageModel/WhatIfSpace.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>

namespace brimwell {
namespace {

using MC = ModelClass;
using EL = EffortLevel;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// High sits at 1.0, so with the default anchor each ratio is just the target's multiplier.
const std::map<EL, double> effortPriors{
    {EL::low, 0.55}, {EL::medium, 0.75}, {EL::high, 1.0}, {EL::xhigh, 1.3}, {EL::max, 1.6}};

WhatIfSpace space(std::map<MC, double> byFamily, std::map<MC, double> prices, double outputShare = 0.3,
                  std::optional<EL> current = EL::high, std::map<EL, double> effort = effortPriors) {
    // The empty braces leave effortMix empty.
    return {std::move(byFamily), std::move(prices), outputShare, {}, current, std::move(effort)};
}

// Each family's share is scaled by target price over its own price and summed: 0.8 * 1/5 + 0.2 *
// 1/1 = 0.36. No target, or a target without a positive finite price, gives 1. A mix that is
// empty, negative or NaN gives 0.
TEST(WhatIfSpace, ModelFactor) {
    const std::map<MC, double> prices{{MC::opus, 5}, {MC::sonnet, 1}};
    const struct {
        const char* name;
        WhatIfSpace space;
        std::optional<MC> model;
        double expected;
    } rows[] = {
        {"opus+sonnet to sonnet", space({{MC::opus, 0.8}, {MC::sonnet, 0.2}}, prices), MC::sonnet, 0.8 * (1.0 / 5) + 0.2},
        {"all opus to opus", space({{MC::opus, 1}}, prices), MC::opus, 1},
        {"absent model", space({{MC::opus, 1}}, prices), std::nullopt, 1},
        {"no prices", space({{MC::opus, 1}}, {}), MC::sonnet, 1},
        {"target unpriced", space({{MC::opus, 1}}, prices), MC::haiku, 1},
        {"target priced 0", space({{MC::opus, 1}}, {{MC::opus, 5}, {MC::haiku, 0}}), MC::haiku, 1},
        {"target priced NaN", space({{MC::opus, 1}}, {{MC::opus, 5}, {MC::haiku, nan}}), MC::haiku, 1},
        // A family without a positive price is carried over unscaled.
        {"unpriced family", space({{MC::opus, 0.5}, {MC::other, 0.5}}, prices), MC::sonnet, 0.5 * (1.0 / 5) + 0.5},
        {"family priced 0", space({{MC::opus, 0.5}, {MC::other, 0.5}}, {{MC::opus, 5}, {MC::sonnet, 1}, {MC::other, 0}}),
         MC::sonnet, 0.5 * (1.0 / 5) + 0.5},
        {"empty mix", space({}, prices), MC::sonnet, 0},
        {"negative sum", space({{MC::opus, -1}}, prices), MC::sonnet, 0},
        {"NaN sum", space({{MC::opus, nan}}, prices), MC::sonnet, 0},
    };
    for (const auto& r : rows) EXPECT_DOUBLE_EQ(r.space.modelFactor(r.model), r.expected) << r.name;
}

// effortFactor is 1 - (1 - target / anchor) * outputShare, clamped at 0. High to low with share
// 0.3 gives 1 - 0.45 * 0.3 = 0.865, and high to max gives 1.18.
TEST(WhatIfSpace, EffortFactor) {
    const struct {
        const char* name;
        WhatIfSpace space;
        std::optional<EL> effort;
        double expected;
    } rows[] = {
        {"high to low", space({}, {}, 0.3), EL::low, 1 - (1 - 0.55 / 1.0) * 0.3},
        {"high to max", space({}, {}, 0.3), EL::max, 1 - (1 - 1.6 / 1.0) * 0.3},
        {"no output share", space({}, {}, 0), EL::low, 1},
        {"absent effort", space({}, {}, 0.3), std::nullopt, 1},
        {"no multipliers", space({}, {}, 0.3, EL::high, {}), EL::low, 1},
        {"level unpriced", space({}, {}, 0.3, EL::high, {{EL::high, 1.0}}), EL::low, 1},
        {"anchor unpriced", space({}, {}, 0.3, EL::high, {{EL::low, 0.55}}), EL::low, 1},
        {"anchor priced 0", space({}, {}, 0.3, EL::high, {{EL::low, 0.55}, {EL::high, 0}}), EL::low, 1},
        {"anchor defaults to high", space({}, {}, 0.3, std::nullopt), EL::low, 1 - (1 - 0.55 / 1.0) * 0.3},
        {"measured from current", space({}, {}, 0.5, EL::low), EL::high, 1 - (1 - 1.0 / 0.55) * 0.5},
        {"clamped at 0", space({}, {}, 2.0, EL::high, {{EL::low, 0}, {EL::high, 1}}), EL::low, 0},
        {"NaN gives 0", space({}, {}, nan), EL::low, 0},
    };
    // A missing target, a missing multiplier at either end, or a zero anchor multiplier gives 1. A
    // NaN share gives 0, and the anchor is the current effort, or high when there is none.
    for (const auto& r : rows) EXPECT_DOUBLE_EQ(r.space.effortFactor(r.effort), r.expected) << r.name;
}

TEST(WhatIfSpace, FactorMultipliesBothParts) {
    const auto s = space({{MC::opus, 0.8}, {MC::sonnet, 0.2}}, {{MC::opus, 5}, {MC::sonnet, 1}}, 0.3);
    EXPECT_EQ(s.factor(std::nullopt, std::nullopt), 1);
    EXPECT_DOUBLE_EQ(s.factor(MC::sonnet, EL::low), s.modelFactor(MC::sonnet) * s.effortFactor(EL::low));
    // With no model only the effort part remains: 1 * 0.865.
    EXPECT_DOUBLE_EQ(s.factor(std::nullopt, EL::low), 0.865);
}

// A model choice counts when it moves modelFactor more than 1e-6 from 1, so 1 + 1.1e-6 applies and
// 1 + 0.9e-6 does not. An effort choice counts when it differs from the anchor and the output
// share clears a cutoff between 0.001 and 0.0011; either choice is enough.
TEST(WhatIfSpace, Applies) {
    const std::map<MC, double> prices{{MC::opus, 5}, {MC::sonnet, 1}, {MC::haiku, 0}};
    const auto mixed = space({{MC::opus, 0.8}, {MC::sonnet, 0.2}}, prices, 0.3);
    const struct {
        const char* name;
        WhatIfSpace space;
        std::optional<MC> model;
        std::optional<EL> effort;
        bool expected;
    } rows[] = {
        {"cheaper model", mixed, MC::sonnet, std::nullopt, true},
        {"same price", space({{MC::opus, 1}}, prices), MC::opus, std::nullopt, false},
        {"model priced 0", mixed, MC::haiku, std::nullopt, false},
        {"model within 1e-6", space({{MC::opus, 1 + 0.9e-6}}, prices), MC::opus, std::nullopt, false},
        {"model beyond 1e-6", space({{MC::opus, 1 + 1.1e-6}}, prices), MC::opus, std::nullopt, true},
        {"nothing", mixed, std::nullopt, std::nullopt, false},
        {"other effort", mixed, std::nullopt, EL::low, true},
        {"anchor effort", mixed, std::nullopt, EL::high, false},
        {"neutral model, other effort", space({{MC::opus, 1}}, prices), MC::opus, EL::low, true},
        {"output share 0.001", space({}, {}, 0.001), std::nullopt, EL::low, false},
        {"output share 0.0011", space({}, {}, 0.0011), std::nullopt, EL::low, true},
        {"no current: high is the anchor", space({}, {}, 0.3, std::nullopt), std::nullopt, EL::high, false},
        {"no current: max", space({}, {}, 0.3, std::nullopt), std::nullopt, EL::max, true},
    };
    for (const auto& r : rows) EXPECT_EQ(r.space.applies(r.model, r.effort), r.expected) << r.name;
}

TEST(WhatIfSpace, AnchorAndEstimate) {
    const auto untagged = space({}, {}, 0.3, std::nullopt);
    // With no current effort the anchor is high; an effort other than the anchor is an estimate,
    // and no effort is not.
    EXPECT_EQ(untagged.anchorEffort(), EL::high);
    EXPECT_FALSE(untagged.isEstimate(EL::high));
    EXPECT_TRUE(untagged.isEstimate(EL::max));
    EXPECT_FALSE(untagged.isEstimate(std::nullopt));
    EXPECT_EQ(space({}, {}, 0.3, EL::medium).anchorEffort(), EL::medium);
}

// Prices that are not positive and finite are dropped before the lowest is taken. A haiku pick
// comes with no effort, and every other outcome, including having no usable price, suggests low.
TEST(WhatIfSpace, CheapestCombination) {
    using Combo = WhatIfSpace::Combination;
    const struct {
        const char* name;
        std::map<MC, double> prices;
        Combo expected;
    } rows[] = {
        {"priors", {{MC::opus, 1}, {MC::fable, 2}, {MC::sonnet, 0.6}, {MC::haiku, 0.2}, {MC::other, 0.6}},
         {MC::haiku, std::nullopt}},
        {"no haiku", {{MC::opus, 1}, {MC::sonnet, 0.6}}, {MC::sonnet, EL::low}},
        // Equal prices go to the smaller raw text, not the declaration order.
        {"sonnet ties haiku", {{MC::opus, 1}, {MC::sonnet, 0.2}, {MC::haiku, 0.2}}, {MC::haiku, std::nullopt}},
        {"sonnet ties other", {{MC::sonnet, 0.6}, {MC::other, 0.6}}, {MC::other, EL::low}},
        {"opus ties fable", {{MC::opus, 1}, {MC::fable, 1}}, {MC::fable, EL::low}},
        {"non-positive dropped", {{MC::haiku, 0}, {MC::sonnet, -1}, {MC::other, nan}, {MC::opus, 3}},
         {MC::opus, EL::low}},
        {"every price 0", {{MC::opus, 0}, {MC::sonnet, 0}}, {std::nullopt, EL::low}},
        {"no prices", {}, {std::nullopt, EL::low}},
    };
    for (const auto& r : rows) {
        const auto got = space({}, r.prices).cheapestCombination();
        EXPECT_EQ(got, r.expected) << r.name;
    }
}

// Equality covers effortMix and currentEffort, and compares byFamily values as doubles, so a NaN
// share makes a space unequal to itself.
TEST(WhatIfSpace, EqualityCoversEveryField) {
    const auto base = space({{MC::opus, 1}}, {{MC::opus, 5}});
    auto mix = base;
    mix.effortMix[EL::low] = 1;
    EXPECT_NE(mix, base);
    auto current = base;
    current.currentEffort.reset();
    EXPECT_NE(current, base);
    auto notANumber = base;
    notANumber.byFamily[MC::opus] = nan;
    EXPECT_NE(notANumber, notANumber);
}

} // namespace
} // namespace brimwell
