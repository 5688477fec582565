/*
 * Checks the liveness and conditioning rules of LiveModel, how it picks a settled class and a
 * settled effort against a threshold, when it counts as concurrent, the WhatIfSpace it builds from
 * a pricing space, and its equality. It then checks largestEntry and smallestEntry, which decide
 * ties by raw text and rank NaN below any number. Tests build models through the live helper,
 * which sets every field a live model needs. A test can then clear one field to see the result
 * flip.
 */
#include "UsageModel/LiveModel.hpp"
#include "UsageModel/ShareMaps.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace brimwell {
namespace {

using MC = ModelClass;
using EL = EffortLevel;
// Used for shares that must never win a pick, and to show that a NaN field makes a model unequal
// even to itself.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Fixed instant for every lastTurn and session time, so no expectation depends on the clock.
const Date t0 = Date::since1970(1'765'000'000);

// Fills outputShare 0.25, weight 2, lastTurn t0 and by default five turns, so the model is live
// and well conditioned. Later tests drop weight, lastTurn or turns one at a time to show each one
// alone matters.
LiveModel live(std::map<MC, double> byClass, std::map<EL, double> byEffort = {}, std::int64_t turns = 5) {
    LiveModel m;
    m.byClass = std::move(byClass);
    m.byEffort = std::move(byEffort);
    m.outputShare = 0.25;
    m.weight = 2;
    m.turns = turns;
    m.lastTurn = t0;
    return m;
}

// A default-built model keeps the 2700 lookback, settles nothing, and space gives nullopt even for
// an empty pricing space.
TEST(LiveModel, EmptyModelIsNotLive) {
    const LiveModel empty;
    EXPECT_EQ(empty.lookback, 2700);
    EXPECT_FALSE(empty.isLive());
    EXPECT_FALSE(empty.isWellConditioned());
    EXPECT_EQ(empty.settledClass(LiveModel::consensus), std::nullopt);
    EXPECT_EQ(empty.settledEffort(LiveModel::consensus), std::nullopt);
    EXPECT_EQ(empty.space(WhatIfSpace{}), std::nullopt);

    // With weight 0, a share of 1 that would clear a 0.5 threshold still settles nothing, so
    // settling depends on liveness.
    auto weightless = live({{MC::sonnet, 1}});
    weightless.weight = 0;
    EXPECT_FALSE(weightless.isLive());
    EXPECT_EQ(weightless.settledClass(0.5), std::nullopt);

    // Clearing lastTurn alone is also enough to make an otherwise full model not live.
    auto noTurn = live({{MC::sonnet, 1}});
    noTurn.lastTurn.reset();
    EXPECT_FALSE(noTurn.isLive());
}

// The boundary sits between two and three turns: 2 is not well conditioned, 3 is.
TEST(LiveModel, WellConditionedFromThreeTurns) {
    EXPECT_FALSE(live({}, {}, 2).isWellConditioned());
    EXPECT_TRUE(live({}, {}, 3).isWellConditioned());
}

// The threshold is inclusive: 0.9 against 0.9 settles. The other class never settles. When other
// wins a tie by raw text ("other" < "sonnet"), the result is nullopt rather than the runner-up
// sonnet.
TEST(LiveModel, SettledClass) {
    const struct {
        const char* name;
        std::map<MC, double> byClass;
        double threshold;
        std::optional<MC> expected;
    } rows[] = {
        {"share equal to threshold", {{MC::sonnet, 0.9}}, 0.9, MC::sonnet},
        {"short of threshold", {{MC::sonnet, 0.89}, {MC::opus, 0.11}}, 0.9, std::nullopt},
        {"other never settles", {{MC::other, 0.95}, {MC::sonnet, 0.05}}, 0.9, std::nullopt},
        {"other on top blocks the runner-up", {{MC::other, 0.5}, {MC::sonnet, 0.5}}, 0.5, std::nullopt},
        // Ties: the smaller raw text ("opus" < "sonnet", "fable" < "opus", "haiku" < "sonnet").
        {"opus ties sonnet", {{MC::opus, 0.5}, {MC::sonnet, 0.5}}, 0.5, MC::opus},
        {"fable ties opus", {{MC::opus, 0.5}, {MC::fable, 0.5}}, 0.5, MC::fable},
        {"haiku ties sonnet", {{MC::sonnet, 0.5}, {MC::haiku, 0.5}}, 0.5, MC::haiku},
        {"NaN never settles", {{MC::fable, nan}}, 0, std::nullopt},
        {"a number beats NaN", {{MC::fable, nan}, {MC::sonnet, 0.95}}, 0.9, MC::sonnet},
        {"empty", {}, 0, std::nullopt},
    };
    // Every row goes through live, so only byClass and the threshold vary between rows.
    for (const auto& r : rows) EXPECT_EQ(live(r.byClass).settledClass(r.threshold), r.expected) << r.name;
}

// Effort ties go to the smaller raw text: "high" < "low", "max" < "medium" and "low" < "xhigh". So
// the winner is not the lower or higher level.
TEST(LiveModel, SettledEffort) {
    const struct {
        const char* name;
        std::map<EL, double> byEffort;
        double threshold;
        std::optional<EL> expected;
    } rows[] = {
        {"high ties low", {{EL::high, 0.5}, {EL::low, 0.5}}, 0.5, EL::high},
        {"max ties medium", {{EL::max, 0.5}, {EL::medium, 0.5}}, 0.5, EL::max},
        {"low ties xhigh", {{EL::xhigh, 0.5}, {EL::low, 0.5}}, 0.5, EL::low},
        {"settled", {{EL::xhigh, 0.95}, {EL::low, 0.05}}, 0.9, EL::xhigh},
        {"short", {{EL::xhigh, 0.85}, {EL::low, 0.15}}, 0.9, std::nullopt},
        {"no tagged turns", {}, 0, std::nullopt},
    };
    // The class map holds only other, which never settles, yet efforts still settle, so
    // settledEffort does not wait for a settled class.
    for (const auto& r : rows)
        EXPECT_EQ(live({{MC::other, 1}}, r.byEffort).settledEffort(r.threshold), r.expected) << r.name;
}

// One session is not concurrent. A second session counts even with no effort and a lastTurn 60
// seconds older.
TEST(LiveModel, ConcurrentWithTwoSessions) {
    auto m = live({});
    m.sessions = {{"a", MC::opus, EL::high, t0, 1}};
    EXPECT_FALSE(m.isConcurrent());
    m.sessions.push_back({"b", MC::sonnet, std::nullopt, t0 - 60, 1});
    EXPECT_TRUE(m.isConcurrent());
}

// The pricing space supplies multipliers and a fallback outputShare of 0.9 and currentEffort of
// max. Each case below shows which of these the live model overrides.
TEST(LiveModel, SpaceTakesPricesFromThePricingSpace) {
    const WhatIfSpace pricing{{{MC::opus, 1}}, {{MC::opus, 5}, {MC::sonnet, 1}}, 0.9,
                              {{EL::max, 1}}, EL::max, {{EL::low, 0.55}, {EL::high, 1}}};

    EXPECT_EQ(live({{MC::sonnet, 1}}, {}, 2).space(pricing), std::nullopt);

    // With no effort tags, byFamily comes from byClass and outputShare from the model (0.25, not
    // 0.9). effortMix stays empty, and currentEffort keeps the pricing space's max.
    const auto untagged = live({{MC::sonnet, 0.6}, {MC::opus, 0.4}}, {}, 3).space(pricing);
    ASSERT_TRUE(untagged);
    const WhatIfSpace expected{{{MC::sonnet, 0.6}, {MC::opus, 0.4}}, pricing.familyMultiplier, 0.25,
                               {}, EL::max, pricing.effortMultiplier};
    EXPECT_EQ(*untagged, expected);

    // The live level is the largest share, with no consensus needed.
    const auto tagged = live({{MC::sonnet, 1}}, {{EL::low, 0.3}, {EL::high, 0.7}}).space(pricing);
    // The tagged model uses the default five turns, so it passes the three-turn gate that refused
    // the two-turn model above.
    ASSERT_TRUE(tagged);
    EXPECT_EQ(tagged->currentEffort, EL::high);
    EXPECT_EQ(tagged->effortMix, (std::map<EL, double>{{EL::low, 0.3}, {EL::high, 0.7}}));
    // A 0.5 tie between low and medium gives low, because "low" < "medium" in raw text.
    EXPECT_EQ(live({{MC::sonnet, 1}}, {{EL::low, 0.5}, {EL::medium, 0.5}}).space(pricing)->currentEffort, EL::low);
}

// Equality compares sessions element by element, including the optional effort. Doubles compare
// with plain ==, so a NaN weight makes b unequal to b.
TEST(LiveModel, EqualityCoversNestedSessions) {
    auto a = live({{MC::opus, 1}});
    a.sessions = {{"a", MC::opus, EL::high, t0, 1}};
    auto b = a;
    EXPECT_EQ(a, b);
    b.sessions[0].effort.reset();
    EXPECT_NE(a, b);
    b = a;
    b.sessions[0].weight = nan;
    EXPECT_NE(b, b);
}

// Both helpers give nullopt on an empty map. In tie, largest picks other over sonnet at 2 ("other"
// < "sonnet"), and smallest picks haiku over opus at 1.
TEST(ShareMaps, PicksByValueThenRawText) {
    using Map = std::map<MC, double>;
    EXPECT_EQ(largestEntry(Map{}), std::nullopt);
    EXPECT_EQ(smallestEntry(Map{}), std::nullopt);
    const Map tie{{MC::sonnet, 2}, {MC::other, 2}, {MC::opus, 1}, {MC::haiku, 1}};
    EXPECT_EQ(largestEntry(tie)->first, MC::other);
    EXPECT_EQ(smallestEntry(tie)->first, MC::haiku);
    // Value comes before raw text: sonnet at 3 beats fable at 2, though "fable" sorts first.
    EXPECT_EQ(largestEntry(Map{{MC::sonnet, 3}, {MC::fable, 2}})->first, MC::sonnet);
    // A number beats NaN wherever the NaN stands in raw-text order.
    EXPECT_EQ(largestEntry(Map{{MC::fable, 1}, {MC::sonnet, nan}})->first, MC::fable);
    EXPECT_EQ(largestEntry(Map{{MC::fable, nan}, {MC::sonnet, 1}})->first, MC::sonnet);
    EXPECT_EQ(smallestEntry(Map{{MC::fable, nan}, {MC::sonnet, 1}})->first, MC::sonnet);
    // When every value is NaN, raw text alone decides, so opus wins over sonnet.
    EXPECT_EQ(largestEntry(Map{{MC::sonnet, nan}, {MC::opus, nan}})->first, MC::opus);
}

} // namespace
} // namespace brimwell
