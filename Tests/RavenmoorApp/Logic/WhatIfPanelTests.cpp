#include "RavenmoorApp/Logic/WhatIfPanel.hpp"

#include <gtest/gtest.h>

#include "ChartFixtures.hpp"
#include "UsageEngine/TimeText.hpp"

namespace brimwell {
namespace {

using namespace testing;
using WhatIf::Choice;

WhatIfSpace space() {
    WhatIfSpace w;
    w.byFamily = {{ModelClass::opus, 0.72}, {ModelClass::sonnet, 0.28}};
    w.familyMultiplier = {{ModelClass::opus, 5}, {ModelClass::sonnet, 1}, {ModelClass::haiku, 0.3},
                          {ModelClass::fable, 5}, {ModelClass::other, 0.1}};
    w.outputShare = 0.5;
    w.effortMix = {{EffortLevel::medium, 0.64}, {EffortLevel::high, 0.36}};
    w.currentEffort = EffortLevel::medium;
    w.effortMultiplier = {{EffortLevel::low, 0.5}, {EffortLevel::medium, 1}, {EffortLevel::high, 1.5},
                          {EffortLevel::xhigh, 2}, {EffortLevel::max, 3}};
    return w;
}

std::vector<std::string> labels(const WhatIf::Panel& p) {
    std::vector<std::string> out;
    for (const auto& c : p.modelChips) out.push_back(c.chip.label);
    return out;
}

TEST(WhatIfPanel, NothingChosen) {
    const auto s = capWeek(0.9);
    const auto p = WhatIf::panel(s, space(), {}, utc());
    EXPECT_FALSE(p.changed);
    EXPECT_DOUBLE_EQ(p.factor, 1);
    EXPECT_EQ(labels(p), (std::vector<std::string>{"Haiku", "Sonnet", "Opus", "Fable"})); // other never offered
    EXPECT_EQ(p.modelNote, "now \u00B7 72% opus, 28% sonnet");
    EXPECT_EQ(p.effortNote, "now \u00B7 64% medium");
    ASSERT_EQ(p.effortChips.size(), 5u);
    EXPECT_TRUE(p.effortChips[1].chip.isNow);
    EXPECT_TRUE(p.effortChips[2].chip.costsMore);
    EXPECT_FALSE(p.effortChips[0].chip.costsMore);
    const auto& opus = p.modelChips[2].chip;
    EXPECT_TRUE(opus.isNow);
    EXPECT_EQ(opus.help, "Where your logs say you are now");
    EXPECT_EQ(p.modelChips[1].chip.help, "Switch the rest of the week to Sonnet");
    EXPECT_EQ(WhatIf::dashboardFactor(s, {}), std::nullopt);
}

TEST(WhatIfPanel, ChipPressesToggle) {
    Choice c;
    c = WhatIf::pressModel(c, ModelClass::sonnet);
    EXPECT_EQ(c.model, ModelClass::sonnet);
    c = WhatIf::pressModel(c, ModelClass::haiku);
    EXPECT_EQ(c.model, ModelClass::haiku);
    c = WhatIf::pressModel(c, ModelClass::haiku);
    EXPECT_EQ(c.model, std::nullopt);
    c = WhatIf::pressEffort(c, EffortLevel::low);
    c = WhatIf::pressEffort(c, EffortLevel::low);
    EXPECT_EQ(c.effort, std::nullopt);
}

TEST(WhatIfPanel, HaikuDisablesEffort) {
    auto s = capWeek(0.9);
    s.whatIf = space();
    const Choice c{ModelClass::haiku, EffortLevel::low};
    const auto p = WhatIf::panel(s, *s.whatIf, c, utc());
    for (const auto& e : p.effortChips) EXPECT_FALSE(e.chip.enabled);
    EXPECT_EQ(p.effortNote, "Not offered on Haiku");
    EXPECT_DOUBLE_EQ(p.factor, s.whatIf->factor(ModelClass::haiku, std::nullopt));
    EXPECT_FALSE(p.showsEstimate);
    EXPECT_TRUE(p.changed);
    EXPECT_EQ(WhatIf::dashboardFactor(s, c), s.whatIf->factor(ModelClass::haiku, std::nullopt));
    // An effort alone prices against no model.
    EXPECT_EQ(WhatIf::dashboardFactor(s, {std::nullopt, EffortLevel::low}),
              s.whatIf->factor(std::nullopt, EffortLevel::low));
    s.whatIf.reset();
    EXPECT_EQ(WhatIf::dashboardFactor(s, c), std::nullopt);
}

TEST(WhatIfPanel, EffortNotesAndEstimate) {
    auto w = space();
    w.currentEffort.reset();
    auto p = WhatIf::panel(capWeek(), w, {std::nullopt, EffortLevel::high}, utc());
    EXPECT_EQ(p.effortNote, "assumed \u2014 your logs don't record a level");
    EXPECT_TRUE(p.effortChips[2].chip.isNow); // High is the anchor
    EXPECT_FALSE(p.showsEstimate);
    p = WhatIf::panel(capWeek(), w, {std::nullopt, EffortLevel::low}, utc());
    EXPECT_TRUE(p.showsEstimate);

    w.currentEffort = EffortLevel::high;
    w.effortMix = {{EffortLevel::high, 0.999}};
    EXPECT_EQ(WhatIf::panel(capWeek(), w, {}, utc()).effortNote, "now \u00B7 all high");
    w.effortMix = {{EffortLevel::high, 0.998}};
    EXPECT_EQ(WhatIf::panel(capWeek(), w, {}, utc()).effortNote, "now \u00B7 100% high");
    w.effortMix.clear();
    EXPECT_EQ(WhatIf::panel(capWeek(), w, {}, utc()).effortNote, "now \u00B7 0% high");
}

TEST(WhatIfPanel, ModelNoteAndDominantFamily) {
    auto w = space();
    w.byFamily = {{ModelClass::opus, 0.005}, {ModelClass::sonnet, 0.005}};
    EXPECT_EQ(WhatIf::panel(capWeek(), w, {}, utc()).modelNote, std::nullopt);
    w.byFamily = {{ModelClass::sonnet, 0.5}, {ModelClass::opus, 0.5}};
    EXPECT_EQ(WhatIf::dominantFamily(w), ModelClass::opus); // the smaller raw name
    w.byFamily.clear();
    EXPECT_EQ(WhatIf::dominantFamily(w), std::nullopt);
    EXPECT_DOUBLE_EQ(WhatIf::blendedFamilyCost(w), 0);
    auto p = WhatIf::panel(capWeek(), w, {ModelClass::haiku, std::nullopt}, utc());
    for (const auto& m : p.modelChips) {
        EXPECT_FALSE(m.chip.isNow);
        EXPECT_TRUE(m.chip.costsMore); // every price is above a blended cost of 0
    }
    w.familyMultiplier = {{ModelClass::other, 1}, {ModelClass::opus, 0}};
    EXPECT_TRUE(WhatIf::panel(capWeek(), w, {}, utc()).modelChips.empty());

    // A class whose price equals the blended cost does not cost more.
    w = space();
    w.byFamily = {{ModelClass::sonnet, 1.0}};
    p = WhatIf::panel(capWeek(), w, {ModelClass::sonnet, std::nullopt}, utc());
    EXPECT_FALSE(p.modelChips[1].chip.costsMore);
    EXPECT_TRUE(p.modelChips[1].chip.isSelected);
}

TEST(WhatIfPanel, ResultLine) {
    struct Case {
        double landing;
        double factor; // via a model price: sonnet (1) against an all-opus mix (5) gives 0.2
        bool typical;
        const char* text;
        WhatIf::ResultTone tone;
        bool inside;
        bool runsOut;
    };
    const Case cases[] = {
        {1.5, 1.0, false, "lands \u2248150%", WhatIf::ResultTone::crit, false, true},
        {1.5, 0.2, false, "lands \u224870%", WhatIf::ResultTone::good, true, false},
        {1.0, 1.0, false, "lands \u2248100%", WhatIf::ResultTone::good, true, false}, // at the limit: good
        // Inside the cap by half a point: 100 % would read as the cap reached.
        {0.995, 1.0, false, "lands \u224899%", WhatIf::ResultTone::good, true, false},
        {1.37, 1.0, true, "lands \u22481.37\u00D7 typical", WhatIf::ResultTone::warn, false, false},
    };
    for (const auto& c : cases) {
        auto s = capWeek(c.landing);
        if (c.typical) {
            s.scale = SeriesScale::typicalWeeks;
            s.limitLevel.reset();
        }
        WhatIfSpace w;
        w.byFamily = {{ModelClass::opus, 1.0}};
        w.familyMultiplier = {{ModelClass::opus, 5}, {ModelClass::sonnet, 1}};
        const Choice choice{c.factor == 1.0 ? ModelClass::opus : ModelClass::sonnet, std::nullopt};
        const auto p = WhatIf::panel(s, w, choice, utc());
        EXPECT_NEAR(p.factor, c.factor, 1e-12);
        EXPECT_EQ(p.resultText, c.text) << c.landing;
        EXPECT_EQ(p.tone, c.tone) << c.landing;
        EXPECT_EQ(p.outcome == std::optional<std::string>("inside the cap"), c.inside) << c.landing;
        const auto crossing = s.ghostCrossing(p.factor);
        EXPECT_EQ(p.outcome.value_or("").rfind("runs out ", 0) == 0, c.runsOut) << c.landing;
        if (c.runsOut) {
            EXPECT_EQ(p.outcome, "runs out " + TimeText::dayAndTime(*crossing, utc()));
        }
    }
    // A week that has already run out: no choice brings it back inside the cap, and the
    // moment it ran out is told as passed, not as the ghost's next step.
    for (const double factor : {1.0, 0.2}) {
        auto spent = capWeek(1.0);
        spent.usedNow = 1.0;
        spent.crossing = spent.now - 3600;
        WhatIfSpace w;
        w.byFamily = {{ModelClass::opus, 1.0}};
        w.familyMultiplier = {{ModelClass::opus, 5}, {ModelClass::sonnet, 1}};
        const Choice choice{factor == 1.0 ? ModelClass::opus : ModelClass::sonnet, std::nullopt};
        const auto p = WhatIf::panel(spent, w, choice, utc());
        EXPECT_EQ(p.tone, WhatIf::ResultTone::crit) << factor;
        EXPECT_EQ(p.outcome, "ran out " + TimeText::dayAndTime(*spent.crossing, utc())) << factor;
    }
    // Over the limit with a ghost that never reaches it (no forecast points): no outcome.
    auto s = capWeek(1.5);
    s.forecastLikely.clear();
    WhatIfSpace w;
    const auto p = WhatIf::panel(s, w, {ModelClass::opus, std::nullopt}, utc());
    EXPECT_EQ(p.tone, WhatIf::ResultTone::crit);
    EXPECT_EQ(p.outcome, std::nullopt);
}

// A week at its cap is locked out until its reset: the panel offers no chip and no result,
// only a sentence that says so, whatever choice is in force, and the chart draws no ghost.
// A week one point short of the cap still invites a change.
TEST(WhatIfPanel, AWeekAtItsCapInvitesNoChange) {
    struct Case {
        const char* name;
        double usedNow;
        Choice choice;
        bool spent;
    } cases[] = {
        {"at the cap, nothing chosen", 1.0, {}, true},
        {"over the cap, Sonnet chosen", 1.02, {ModelClass::sonnet, EffortLevel::low}, true},
        {"just under the cap", 0.99, {ModelClass::sonnet, std::nullopt}, false},
    };
    for (const auto& c : cases) {
        auto s = capWeek(c.usedNow);
        s.usedNow = c.usedNow;
        s.whatIf = space();
        const auto p = WhatIf::panel(s, space(), c.choice, utc());
        EXPECT_EQ(p.prompt, c.spent ? WhatIf::spentPrompt : WhatIf::placeholder) << c.name;
        EXPECT_EQ(p.changed, !c.spent && c.choice.model.has_value()) << c.name;
        for (const auto& m : p.modelChips) {
            EXPECT_EQ(m.chip.enabled, !c.spent) << c.name << " " << m.chip.label;
            if (!m.chip.isNow) {
                EXPECT_EQ(m.chip.help.empty(), c.spent) << c.name << " " << m.chip.label;
            }
        }
        for (const auto& e : p.effortChips) EXPECT_EQ(e.chip.enabled, !c.spent) << c.name << " " << e.chip.label;
        EXPECT_EQ(WhatIf::dashboardFactor(s, c.choice).has_value(), !c.spent && c.choice.model.has_value()) << c.name;
    }
    // Without a gauge there is no cap to have reached.
    auto typical = capWeek(1.2);
    typical.usedNow = 1.2;
    typical.scale = SeriesScale::typicalWeeks;
    typical.limitLevel.reset();
    EXPECT_EQ(WhatIf::panel(typical, space(), {}, utc()).prompt, WhatIf::placeholder);
}

// A choice made while the week still had room stays with the dashboard until the week turns
// over. Once the cap is reached the panel shows it nowhere: no chip lit as chosen (with every
// chip off and no Reset it could not be cleared), no effort note of the chosen model; the
// panel is the one of no choice at all. Short of the cap the choice shows.
TEST(WhatIfPanel, AWeekAtItsCapShowsNoChoiceInForce) {
    const Choice choices[] = {
        {ModelClass::haiku, std::nullopt},
        {ModelClass::sonnet, EffortLevel::low},
        {std::nullopt, EffortLevel::max},
    };
    for (const double usedNow : {1.0, 1.02, 0.99})
        for (const auto& choice : choices) {
            auto s = capWeek(usedNow);
            s.usedNow = usedNow;
            s.whatIf = space();
            const auto chosen = WhatIf::panel(s, space(), choice, utc());
            const auto none = WhatIf::panel(s, space(), {}, utc());
            const std::string name = std::to_string(usedNow) + " " +
                                     (choice.model ? std::string(rawValue(*choice.model)) : "-") + " " +
                                     (choice.effort ? std::string(rawValue(*choice.effort)) : "-");
            if (usedNow >= 1) {
                EXPECT_EQ(chosen, none) << name;
            } else {
                EXPECT_NE(chosen, none) << name;
            }
            bool lit = false;
            for (const auto& m : chosen.modelChips) lit = lit || m.chip.isSelected;
            for (const auto& e : chosen.effortChips) lit = lit || e.chip.isSelected;
            EXPECT_EQ(lit, usedNow < 1) << name;
        }
}

} // namespace
} // namespace brimwell
