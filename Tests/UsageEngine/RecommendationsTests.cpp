/*
 * Tests Aggregator::easeOff and Aggregator::spendMore. These turn a window's projection and state,
 * plus a WhatIfSpace or a LiveModel, into an optional Recommendation with a kind, title, detail
 * text, impact text and optional command. Helpers build an all-Opus what-if space at high effort
 * with the price and effort priors, a bare window state, and a projection flagged to breach. The
 * easeOff cases cover a model or effort change, a pause, "runs out" when nothing fits short of the
 * cap, and "spent" at or past the cap. Expectations pin exact wording, so any change to text,
 * percentages or thresholds shows up here.
 */
#include "UsageEngine/Aggregator.hpp"

#include <gtest/gtest.h>

using namespace brimwell;

namespace {

// A fixed clock keeps the reset durations in the expected text, such as "1d" and "3d 4h", stable.
const Date now = Date::since1970(1'800'000'000);

// Puts all use on Opus at high effort. The output share sets how much effort cuts can save.
WhatIfSpace opusSpace(double outputShare) {
    WhatIfSpace s;
    s.byFamily = {{ModelClass::opus, 1}};
    s.familyMultiplier = CategoryWeights::pricePriors();
    s.outputShare = outputShare;
    s.currentEffort = EffortLevel::high;
    s.effortMultiplier = CategoryWeights::effortOutputPriors();
    return s;
}

WindowState state(WindowKind kind, double used, std::optional<Date> resetsAt) {
    WindowState s;
    s.kind = kind;
    s.used = used;
    s.resetsAt = resetsAt;
    return s;
}

Projection breaching(WindowKind kind, double endFraction) {
    // No likely date, earliest one hour ahead, and the breach flag set. Only endFraction varies
    // between callers.
    return {kind, std::nullopt, now + 3600, endFraction, true};
}

} // namespace

TEST(EaseOff, RoutesTheRestToACheaperModel) {
    // Growth is 0.55 from 0.5. Sonnet's factor of 0.6 lands 0.83, which is the "83%". Medium
    // effort (0.925) lands about 1.009 and low effort (0.865) about 0.976. Both miss the 97%
    // target, hence "effort alone doesn't get you there".
    const auto advice = Aggregator::easeOff(WindowKind::weeklyOpus, breaching(WindowKind::weeklyOpus, 1.05),
                                            state(WindowKind::weeklyOpus, 0.5, now + 86400), opusSpace(0.3), now);
    ASSERT_TRUE(advice);
    EXPECT_EQ(*advice, (Recommendation{Recommendation::Kind::easeOff, "Route the rest to Sonnet",
                                       "Your Opus week is projected to hit 105% by reset; this lands it around 83%. "
                                       "Lowering effort alone doesn't get you there.",
                                       "back inside the cap", "/model sonnet"}));
}

TEST(EaseOff, Outcomes) {
    struct Case {
        const char* name;
        WhatIfSpace space;
        double used, endFraction;
        std::optional<Recommendation> expected;
    };
    // Output share 1 makes effort weigh fully. Medium's 0.75 factor takes 0.8 plus 0.21 growth to
    // about 0.958, the "96%". With no recorded effort, the expected text shows high being assumed.
    WhatIfSpace untagged = opusSpace(1.0);
    untagged.currentEffort.reset();
    // Haiku at low effort leaves no cheaper model or effort, so only a pause or the runs-out and
    // spent wording can result.
    WhatIfSpace haikuLow = opusSpace(0.3);
    haikuLow.byFamily = {{ModelClass::haiku, 1}};
    haikuLow.currentEffort = EffortLevel::low;
    // In the pause row the rate is 0.7 per 86400 s. The pause is 86400 minus 0.5 / rate, about
    // 24686 s or 6.9 h, and the text shows it as "about 6h". In "nothing fits", 0.98 is already
    // past the 97% target but below the cap.
    const Case cases[] = {
        {"no effort recorded: high assumed", untagged, 0.8, 1.01,
         Recommendation{Recommendation::Kind::easeOff, "Lower effort: High -> Medium",
                        "This session is projected to hit 101% by reset; this lands it around 96%.",
                        "back inside the cap", "/effort medium"}},
        {"effort step down", opusSpace(1.0), 0.8, 1.01,
         Recommendation{Recommendation::Kind::easeOff, "Lower effort: High -> Medium",
                        "This session is projected to hit 101% by reset; this lands it around 96%.",
                        "back inside the cap", "/effort medium"}},
        {"pause", haikuLow, 0.5, 1.2,
         Recommendation{Recommendation::Kind::easeOff, "Pause for about 6h",
                        "This session is projected to hit 120% by reset, and no model or effort change lands it at "
                        "97% or less. That break puts you back inside, if you pick up at the same pace.",
                        "avoids a lockout", std::nullopt}},
        // Past the search's target but short of the cap: not spent yet.
        {"nothing fits, short of the cap", haikuLow, 0.98, 1.2,
         Recommendation{Recommendation::Kind::easeOff, "This session runs out at this pace",
                        "No model or effort change lands it at 97% or less, and no short pause keeps it inside "
                        "until it resets in 1d. Easing off makes it last longer.",
                        "buys time", std::nullopt}},
        {"fine", opusSpace(0.3), 0.5, 1.0, std::nullopt},
        // At the limit the forecast adds nothing, yet the window is spent, not fine.
        {"at the limit", opusSpace(0.3), 1.0, 1.0,
         Recommendation{Recommendation::Kind::easeOff, "This session is spent",
                        "Nothing gets you back inside before it resets in 1d. It refills then.", "wait for the reset",
                        std::nullopt}},
    };
    for (const auto& c : cases) {
        const auto advice = Aggregator::easeOff(WindowKind::session5h, breaching(WindowKind::session5h, c.endFraction),
                                                state(WindowKind::session5h, c.used, now + 86400), c.space, now);
        // On failure, the message prints the case name and the actual title and detail, or "none".
        EXPECT_EQ(advice, c.expected) << c.name << ": " << (advice ? advice->title + " / " + advice->detail : "none");
    }
}

// The last case calls a window spent only once its cap is reached; before that the search has
// merely found nothing to propose, and the words must not say the window is used up.
TEST(EaseOff, SpentOnlyAtTheCap) {
    WhatIfSpace haikuLow = opusSpace(0.3);
    haikuLow.byFamily = {{ModelClass::haiku, 1}};
    haikuLow.currentEffort = EffortLevel::low;
    // Gives the "3d 4h" that appears in both expected detail strings.
    const TimeInterval threeDaysFourHours = 3 * 86400 + 4 * 3600;
    const std::string notYet = "No model or effort change lands it at 97% or less, and no short pause keeps it "
                               "inside until it resets in 3d 4h. Easing off makes it last longer.";
    const std::string spent = "Nothing gets you back inside before it resets in 3d 4h. It refills then.";
    struct Case {
        WindowKind kind;
        double used, endFraction;
        const char* title;
        // Holds a reference that binds to notYet or spent, both of which outlive the cases array.
        const std::string& detail;
        const char* impact;
    };
    const Case cases[] = {
        // A pause would have to outlast half the time left (0.77 of it).
        {WindowKind::weeklyAll, 0.85, 1.5, "This week runs out at this pace", notYet, "buys time"},
        {WindowKind::weeklyAll, 0.9999, 1.5, "This week runs out at this pace", notYet, "buys time"},
        {WindowKind::weeklyAll, 1.0, 1.0, "This week is spent", spent, "wait for the reset"},
        {WindowKind::weeklyAll, 1.2, 1.4, "This week is spent", spent, "wait for the reset"},
        {WindowKind::weeklyOpus, 0.85, 1.5, "Your Opus week runs out at this pace", notYet, "buys time"},
        {WindowKind::weeklyOpus, 1.0, 1.2, "Your Opus week is spent", spent, "wait for the reset"},
    };
    for (const auto& c : cases) {
        const auto advice = Aggregator::easeOff(c.kind, breaching(c.kind, c.endFraction),
                                                state(c.kind, c.used, now + threeDaysFourHours), haikuLow, now);
        EXPECT_EQ(advice, (Recommendation{Recommendation::Kind::easeOff, c.title, c.detail, c.impact, std::nullopt}))
            << rawValue(c.kind) << " at " << c.used << ": " << (advice ? advice->title + " / " + advice->detail : "none");
    }
}

// The dashboard calls a change that lands at 99 % inside the cap, and rightly. The advice
// asks for room to spare and must say so, or a click away the two screens contradict.
TEST(EaseOff, SaysThatTheSearchAskedForRoomToSpare) {
    const WhatIfSpace space = opusSpace(0.3);
    // endFraction is solved from landing = used + (end - used) * factor so the cheapest
    // combination lands exactly at 0.99. That is above the 97% target, so the search proposes
    // nothing.
    const auto cheapest = space.cheapestCombination();
    const double factor = space.factor(cheapest.model, cheapest.effort);
    const double used = 0.85;
    const double endFraction = used + (0.99 - used) / factor; // the cheapest change lands at 99 %
    const auto advice = Aggregator::easeOff(WindowKind::weeklyAll, breaching(WindowKind::weeklyAll, endFraction),
                                            state(WindowKind::weeklyAll, used, now + 3 * 86400 + 4 * 3600), space, now);
    ASSERT_TRUE(advice);
    EXPECT_EQ(advice->title, "This week runs out at this pace");
    EXPECT_EQ(advice->detail, "No model or effort change lands it at 97% or less, and no short pause keeps it inside "
                              "until it resets in 3d 4h. Easing off makes it last longer.");
}

TEST(EaseOff, NothingWithoutBreachOrReset) {
    const auto space = opusSpace(0.3);
    // endFraction 1.3 would breach, but with the flag cleared easeOff returns nothing. The second
    // call shows a missing reset also yields nothing.
    Projection calm = breaching(WindowKind::weeklyAll, 1.3);
    calm.willBreachBeforeReset = false;
    EXPECT_EQ(Aggregator::easeOff(WindowKind::weeklyAll, calm, state(WindowKind::weeklyAll, 0.5, now + 60), space, now), std::nullopt);
    EXPECT_EQ(Aggregator::easeOff(WindowKind::weeklyAll, breaching(WindowKind::weeklyAll, 1.3),
                                  state(WindowKind::weeklyAll, 0.5, std::nullopt), space, now),
              std::nullopt);
}

TEST(EaseOff, ResetSecondsAwayIsSearchedWithAMinute) {
    // 20 s to the reset: the pause is priced against 60 s, not 20 s. used 0.5, end 1.2:
    // rate 0.7 / 60, pause 60 - 0.5 / rate = 17.1 s, under half: a pause, not spent.
    WhatIfSpace haikuLow = opusSpace(0.3);
    haikuLow.byFamily = {{ModelClass::haiku, 1}};
    haikuLow.currentEffort = EffortLevel::low;
    // With Haiku at low effort no change exists, so the pause rule alone decides.
    const auto advice = Aggregator::easeOff(WindowKind::session5h, breaching(WindowKind::session5h, 1.2),
                                            state(WindowKind::session5h, 0.5, now + 20), haikuLow, now);
    ASSERT_TRUE(advice);
    EXPECT_EQ(advice->title, "Pause for about 1m");
}

TEST(SpendMore, RoomToMoveUp) {
    Aggregator::WindowCompute weekly;
    // Used 0.235 projected to 0.58 leaves 0.345 of growth. Scaled by 1/0.6 for Opus over Sonnet,
    // it lands about 0.81, the "81%" expected below.
    weekly.state = state(WindowKind::weeklyAll, 0.235, now + 86400);
    weekly.projection = {WindowKind::weeklyAll, std::nullopt, std::nullopt, 0.58, false};
    weekly.whatIf = opusSpace(0);
    // Dear higher efforts, so that only a model step fits.
    weekly.whatIf.effortMultiplier = {{EffortLevel::medium, 0.75}, {EffortLevel::high, 3}, {EffortLevel::xhigh, 3},
                                      {EffortLevel::max, 3}};

    LiveModel live;
    // Two live sessions give the "across 2 live sessions" wording. turns is set to 3 because the
    // later check shows 2 turns yields nothing.
    live.sessions = {{"a", ModelClass::sonnet, EffortLevel::medium, now, 1}, {"b", ModelClass::sonnet, EffortLevel::medium, now, 1}};
    live.byClass = {{ModelClass::sonnet, 1}};
    live.byEffort = {{EffortLevel::medium, 1}};
    live.outputShare = 1;
    live.weight = 2;
    live.turns = 3;
    live.lastTurn = now;

    const auto advice = Aggregator::spendMore({weekly}, WindowKind::weeklyAll, weekly.projection, live);
    ASSERT_TRUE(advice);
    EXPECT_EQ(*advice, (Recommendation{Recommendation::Kind::spendMore, "Room to move up to Opus",
                                       "You're on Sonnet at medium effort across 2 live sessions. This week lands at "
                                       "58% at this pace; this takes it to about 81% \u2014 still inside.",
                                       "uses the room you have", "/model opus"}));

    // A second window: the closing words change; one session and no settled effort drop their parts.
    auto session = weekly;
    // A session window that has stopped growing, at 0.1 used and projected, stays inside whatever
    // the change, which brings in the closing "every other window" words.
    session.state.kind = WindowKind::session5h;
    session.projection.window = WindowKind::session5h;
    session.state.used = 0.1;
    session.projection.endFraction = 0.1;
    // One session and no byEffort entry drop the session count and effort from the opening
    // sentence.
    live.sessions.pop_back();
    live.byEffort.clear();
    const auto two = Aggregator::spendMore({session, weekly}, WindowKind::weeklyAll, weekly.projection, live);
    ASSERT_TRUE(two);
    // rfind with position 0 returns 0 only when detail starts with the given prefix.
    EXPECT_EQ(two->detail.rfind("You're on Sonnet. This week", 0), 0u) << two->detail;
    EXPECT_NE(two->detail.find("\u2014 and every other window stays inside too."), std::string::npos) << two->detail;

    // Fewer than three turns, or a window already at its limit: nothing.
    auto thin = live;
    thin.turns = 2;
    EXPECT_EQ(Aggregator::spendMore({weekly}, WindowKind::weeklyAll, weekly.projection, thin), std::nullopt);
    auto full = session;
    // A second window projected at its limit blocks the advice even though the weekly window has
    // room.
    full.projection.endFraction = 1.0;
    EXPECT_EQ(Aggregator::spendMore({full, weekly}, WindowKind::weeklyAll, weekly.projection, live), std::nullopt);
    // Asking for weeklyOpus when only weeklyAll is passed yields nothing.
    EXPECT_EQ(Aggregator::spendMore({weekly}, WindowKind::weeklyOpus, weekly.projection, live), std::nullopt);
}
