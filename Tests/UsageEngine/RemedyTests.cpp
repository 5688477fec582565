#include "UsageEngine/Remedy.hpp"

#include "UsageModel/CategoryWeights.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace brimwell;

namespace {

WhatIfSpace space(std::map<ModelClass, double> byFamily, double outputShare = 0.3,
                  std::optional<EffortLevel> current = EffortLevel::high) {
    WhatIfSpace s;
    s.byFamily = std::move(byFamily);
    s.familyMultiplier = CategoryWeights::pricePriors();
    s.outputShare = outputShare;
    s.currentEffort = current;
    s.effortMultiplier = CategoryWeights::effortOutputPriors();
    return s;
}

} // namespace

TEST(Remedy, DominantTier) {
    struct Case {
        std::map<ModelClass, double> byFamily;
        std::optional<ModelClass> tier;
    };
    const Case cases[] = {
        {{{ModelClass::opus, 0.5}, {ModelClass::sonnet, 0.5}}, ModelClass::opus},
        {{{ModelClass::other, 0.7}, {ModelClass::opus, 0.3}}, ModelClass::sonnet},
        {{{ModelClass::opus, 0}, {ModelClass::sonnet, 0}}, std::nullopt},
        {{}, std::nullopt},
        {{{ModelClass::fable, 0.5}, {ModelClass::haiku, 0.5}}, ModelClass::fable},
    };
    for (const auto& c : cases) EXPECT_EQ(Remedy::dominantTier(space(c.byFamily)), c.tier);
}

TEST(Remedy, SearchGuards) {
    const auto s = space({{ModelClass::opus, 1}});
    struct Case {
        double used, endFraction, remaining;
        Remedy::Outcome expected;
    };
    const Case cases[] = {
        {0.5, 1.0, 1000, Remedy::Fine{}},
        {0.5, std::nan(""), 1000, Remedy::Fine{}},
        {0.97, 1.5, 1000, Remedy::PastSaving{}},
        {0.99, 1.5, 1000, Remedy::PastSaving{}},
        {0.5, 1.5, 0, Remedy::PastSaving{}},
        // At the limit with nothing more to come the window is spent, not fine.
        {1.0, 1.0, 1000, Remedy::PastSaving{}},
        {1.2, 1.2, 1000, Remedy::PastSaving{}},
        {0.99, 1.0, 1000, Remedy::Fine{}},
    };
    for (const auto& c : cases) EXPECT_EQ(Remedy::search(s, c.used, c.endFraction, 1, c.remaining), c.expected) << c.used;
}

TEST(Remedy, SearchPausesWhenNoChangeFits) {
    // Anchor low and dominant haiku: there is no candidate at all, so the pause rule decides.
    const auto s = space({{ModelClass::haiku, 1}}, 0.3, EffortLevel::low);
    EXPECT_EQ(Remedy::search(s, 0.5, 1.5, 1, 100000), Remedy::Outcome(Remedy::PastSaving{}));
    const auto pause = Remedy::search(s, 0.5, 1.2, 1, 100000);
    ASSERT_TRUE(std::holds_alternative<Remedy::Pause>(pause));
    EXPECT_NEAR(std::get<Remedy::Pause>(pause).seconds, 100000 - 0.5 / 7e-6, 1e-6);
}

TEST(Remedy, SearchPrefersLeastDisruption) {
    // All Opus, output share 0.3: low effort -> 0.865, medium -> 0.925; sonnet -> 0.6, haiku -> 0.2.
    const auto s = space({{ModelClass::opus, 1}});
    // Growth 0.505 from 0.5: effort medium lands 0.967 (fits, the only disruption 1).
    auto outcome = Remedy::search(s, 0.5, 1.005, 1, 1000);
    ASSERT_TRUE(std::holds_alternative<Remedy::Change>(outcome));
    auto change = std::get<Remedy::Change>(outcome);
    EXPECT_EQ(change.option.effort, EffortLevel::medium);
    EXPECT_EQ(change.option.model, std::nullopt);
    EXPECT_EQ(change.option.disruption, 1);
    EXPECT_TRUE(change.effortAloneWasEnough);

    // Growth 1.0 from 0.2: low -> 1.065, medium -> 1.125, sonnet -> 0.8 (disruption 2), both fit
    // at 2: low effort alone (disruption 2) lands 1.065 (no fit), so sonnet wins.
    outcome = Remedy::search(s, 0.2, 1.2, 1, 1000);
    ASSERT_TRUE(std::holds_alternative<Remedy::Change>(outcome));
    change = std::get<Remedy::Change>(outcome);
    EXPECT_EQ(change.option.model, ModelClass::sonnet);
    EXPECT_EQ(change.option.effort, std::nullopt);
    EXPECT_NEAR(change.option.landing, 0.2 + 1.0 * 0.6, 1e-12);
    EXPECT_FALSE(change.effortAloneWasEnough);
}

// Haiku offers no effort level, so "Haiku at low effort" is no change anyone can make: priced
// with an effort cut it landed at 97 % where the what-if panel's Haiku lands at 99 %.
TEST(Remedy, SearchPairsNoEffortLevelWithHaiku) {
    const auto s = space({{ModelClass::opus, 1}}); // haiku -> 0.2, haiku with low effort -> ~0.17
    const double used = 0.79, end = used + 1.0; // haiku alone lands 0.99
    EXPECT_NEAR(used + (end - used) * s.factor(ModelClass::haiku, std::nullopt), 0.99, 1e-9);
    ASSERT_LT(used + (end - used) * s.factor(ModelClass::haiku, EffortLevel::low), 0.97);
    EXPECT_TRUE(std::holds_alternative<Remedy::PastSaving>(Remedy::search(s, used, end, 1, 1000)));
    // Where Haiku alone fits, it is proposed as it is.
    const auto outcome = Remedy::search(s, 0.5, 2.0, 1, 1000);
    ASSERT_TRUE(std::holds_alternative<Remedy::Change>(outcome));
    const auto& option = std::get<Remedy::Change>(outcome).option;
    EXPECT_EQ(option.model, ModelClass::haiku);
    EXPECT_EQ(option.effort, std::nullopt);
}

TEST(Remedy, EffortAloneFlagSetEvenWhenAModelChangeWins) {
    // Output share 1: effort low -> 0.55 (disruption 2), medium -> 0.75 (1). Haiku-sonnet mix
    // dominant sonnet: haiku -> factor 0.2/0.6 = 1/3 (disruption 2).
    const auto s = space({{ModelClass::sonnet, 1}}, 1.0, EffortLevel::high);
    // used 0.2, end 1.5 (growth 1.3): medium 1.175, low 0.915 fits (2), haiku 0.633 fits (2).
    // Equal disruption: the lower landing (haiku) wins, while low alone was enough.
    const auto outcome = Remedy::search(s, 0.2, 1.5, 1, 1000);
    ASSERT_TRUE(std::holds_alternative<Remedy::Change>(outcome));
    const auto change = std::get<Remedy::Change>(outcome);
    EXPECT_EQ(change.option.model, ModelClass::haiku);
    EXPECT_EQ(change.option.effort, std::nullopt);
    EXPECT_TRUE(change.effortAloneWasEnough);
}

TEST(Remedy, RoomFactorForOpusWindow) {
    Remedy::Room opusRoom{WindowKind::weeklyOpus, space({{ModelClass::opus, 0.5}, {ModelClass::sonnet, 0.5}}), 0.2, 0.6, 1};
    EXPECT_EQ(Remedy::factor(opusRoom, ModelClass::sonnet, std::nullopt), 0.0);
    // fable costs 2 / opus 1: modelFactor(fable) = 0.5*2 + 0.5*(2/0.6); / opus share 0.5.
    EXPECT_DOUBLE_EQ(*Remedy::factor(opusRoom, ModelClass::fable, std::nullopt),
                     opusRoom.space.modelFactor(ModelClass::fable) / 0.5);
    Remedy::Room noOpus{WindowKind::weeklyOpus, space({{ModelClass::sonnet, 1}}), 0, 0, 1};
    EXPECT_EQ(Remedy::factor(noOpus, ModelClass::opus, std::nullopt), std::nullopt);
    EXPECT_EQ(Remedy::factor(noOpus, ModelClass::haiku, std::nullopt), 0.0);
    Remedy::Room weekly{WindowKind::weeklyAll, opusRoom.space, 0, 0, 1};
    EXPECT_DOUBLE_EQ(*Remedy::factor(weekly, ModelClass::sonnet, EffortLevel::low),
                     weekly.space.factor(ModelClass::sonnet, EffortLevel::low));
}

TEST(Remedy, UpgradeRefusals) {
    const auto s = space({{ModelClass::sonnet, 1}});
    const Remedy::Room room{WindowKind::weeklyAll, s, 0.2, 0.3, 1};
    struct Case {
        const char* name;
        std::vector<Remedy::Room> rooms;
        std::optional<ModelClass> from;
        std::optional<EffortLevel> effort;
    };
    const Case cases[] = {
        {"no class", {room}, std::nullopt, EffortLevel::high},
        {"other is off the ladder", {room}, ModelClass::other, EffortLevel::high},
        {"no rooms", {}, ModelClass::sonnet, EffortLevel::high},
        {"room at its limit", {room, {WindowKind::session5h, s, 0.2, 1.0, 1}}, ModelClass::sonnet, EffortLevel::high},
        {"used over the limit", {{WindowKind::session5h, s, 1.1, 0.5, 1}}, ModelClass::sonnet, EffortLevel::high},
        {"top of everything", {room}, ModelClass::fable, EffortLevel::max},
    };
    for (const auto& c : cases) EXPECT_EQ(Remedy::upgrade(c.rooms, c.from, c.effort), std::nullopt) << c.name;
}

TEST(Remedy, UpgradePicksLargestGainWithinMargin) {
    // Sonnet use at high effort, output 0.3. opus factor 1/0.6 = 1.667, fable 3.333.
    const auto s = space({{ModelClass::sonnet, 1}});
    // Room grows 0.3 -> 0.45: opus lands 0.55 (gain 2); fable 0.8 (gain 4); fable+max:
    // effort factor 1+0.6*0.3=1.18 -> 0.3+0.15*3.333*1.18 = 0.89 > 0.85; fable+xhigh 1.09 ->
    // 0.845 (gain 5).
    const std::vector<Remedy::Room> rooms{{WindowKind::weeklyAll, s, 0.3, 0.45, 1}};
    const auto up = Remedy::upgrade(rooms, ModelClass::sonnet, EffortLevel::high);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->model, ModelClass::fable);
    EXPECT_EQ(up->effort, EffortLevel::xhigh);
    EXPECT_EQ(up->gain, 5);
    EXPECT_NEAR(up->landings.at(WindowKind::weeklyAll), 0.3 + 0.15 * (2.0 / 0.6) * 1.09, 1e-12);

    // Without an effort only model steps are tried.
    const auto modelOnly = Remedy::upgrade(rooms, ModelClass::sonnet, std::nullopt);
    ASSERT_TRUE(modelOnly);
    EXPECT_EQ(modelOnly->model, ModelClass::fable);
    EXPECT_EQ(modelOnly->effort, std::nullopt);
    EXPECT_EQ(modelOnly->gain, 4);
}

TEST(Remedy, UpgradeMarginIsInclusive) {
    // A room that has stopped growing lands where it stands whatever the change.
    const auto s = space({{ModelClass::sonnet, 1}});
    EXPECT_TRUE(Remedy::upgrade({{WindowKind::weeklyAll, s, 0.85, 0.85, 1}}, ModelClass::sonnet, EffortLevel::high));
    EXPECT_FALSE(Remedy::upgrade({{WindowKind::weeklyAll, s, 0.8500001, 0.8500001, 1}}, ModelClass::sonnet, EffortLevel::high));
}

TEST(Remedy, UpgradeFromHaikuSkipsEffortOnHaiku) {
    auto s = space({{ModelClass::haiku, 1}});
    const std::vector<Remedy::Room> rooms{{WindowKind::weeklyAll, s, 0.01, 0.02, 1}};
    const auto up = Remedy::upgrade(rooms, ModelClass::haiku, EffortLevel::high);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->model, ModelClass::fable);
    EXPECT_EQ(up->effort, EffortLevel::max);
    EXPECT_EQ(up->gain, 2 + 2 * 3);
}

TEST(Remedy, UpgradeDropsOpusMovesWithoutOpusShare) {
    const auto s = space({{ModelClass::haiku, 1}});
    const std::vector<Remedy::Room> rooms{{WindowKind::weeklyAll, s, 0.01, 0.02, 1},
                                          {WindowKind::weeklyOpus, s, 0.05, 0.1, 1}};
    const auto up = Remedy::upgrade(rooms, ModelClass::haiku, std::nullopt);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->model, ModelClass::sonnet);
    EXPECT_EQ(up->landings.at(WindowKind::weeklyOpus), 0.05);
}
