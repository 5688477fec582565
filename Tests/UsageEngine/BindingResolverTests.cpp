/*
 * Checks BindingResolver: resolve picks which window binds among several Inputs, and verdict turns
 * the binding kind and the inputs into a headline, consequence, severity and subtext. Each Input
 * pairs a WindowState with a Projection, built by a helper that marks the state as anchored unless
 * a case clears it. The cases fix resolve's order. A dated breach comes first, the earliest
 * winning. An undated breach beats any window that does not breach. Among windows that do not
 * breach, the largest end fraction wins. Equal candidates go to the first. Verdict texts depend on
 * the window kind, how soon the limit is crossed, whether a reset time is known, and whether an
 * anchored reading already shows the limit reached.
 */
#include "UsageEngine/BindingResolver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brimwell;
using BindingResolver::Input;

namespace {

// A fixed now makes every "in ~Nm" and "resets in" text deterministic.
const Date now = Date::since1970(1'800'000'000);

// likelyEmpty becomes the projection's run-out time, and resetsAt on the state feeds the reset
// wording. The state's used stays at its default unless a case sets it.
Input input(WindowKind kind, double endFraction, bool breach = false, std::optional<Date> likelyEmpty = std::nullopt,
            std::optional<Date> resetsAt = std::nullopt) {
    WindowState state;
    state.kind = kind;
    state.resetsAt = resetsAt;
    state.confidence.anchored = true; // a status-line reading stands behind it
    return {state, Projection{kind, std::nullopt, likelyEmpty, endFraction, breach}};
}

} // namespace

TEST(BindingResolver, Resolve) {
    struct Case {
        const char* name;
        std::vector<Input> inputs;
        WindowKind expected;
    };
    // With no inputs, weeklyAll is returned. A NaN end fraction compares false both ways: as the
    // first candidate it is never displaced, and arriving later it never takes over.
    const Case cases[] = {
        {"empty", {}, WindowKind::weeklyAll},
        {"earliest breach",
         {input(WindowKind::session5h, 1.2, true, now + 7200), input(WindowKind::weeklyAll, 1.1, true, now + 3 * 86400)},
         WindowKind::session5h},
        {"equal breach times: first wins",
         {input(WindowKind::weeklyAll, 1.1, true, now + 60), input(WindowKind::weeklyOpus, 1.1, true, now + 60)},
         WindowKind::weeklyAll},
        {"no date loses to a date",
         {input(WindowKind::session5h, 2, true), input(WindowKind::weeklyOpus, 1.1, true, now + 99999)},
         WindowKind::weeklyOpus},
        {"no date beats non-breaching",
         {input(WindowKind::session5h, 1.4), input(WindowKind::weeklyOpus, 1.1, true)}, WindowKind::weeklyOpus},
        {"fullest, first of equals",
         {input(WindowKind::session5h, 0.6), input(WindowKind::weeklyAll, 0.8), input(WindowKind::weeklyOpus, 0.8)},
         WindowKind::weeklyAll},
        {"NaN first is never replaced",
         {input(WindowKind::session5h, std::nan("")), input(WindowKind::weeklyAll, 0.8)}, WindowKind::session5h},
        {"NaN later never wins",
         {input(WindowKind::session5h, 0.1), input(WindowKind::weeklyAll, std::nan(""))}, WindowKind::session5h},
    };
    for (const auto& c : cases) EXPECT_EQ(BindingResolver::resolve(c.inputs), c.expected) << c.name;
}

TEST(BindingResolver, VerdictTexts) {
    struct Case {
        Input input;
        WindowKind binding;
        Verdict expected;
    };
    // A session crossing 1799 s away reads "~29m" and is red. One at 1800 s reads "~30m" and is
    // amber, so thirty minutes is where the severity changes. Minutes shown round down but never
    // fall below 1: 10 s and 60 s both read "~1m". A weekly window with no reset shows "—" for the
    // reset time.
    const Case cases[] = {
        {input(WindowKind::session5h, 1.3, true, now + 1799, now + 7200), WindowKind::session5h,
         {"Session limit in ~29m", Consequence::sessionPause, Severity::red,
          "A short pause until the 5-hour window resets in 2h."}},
        {input(WindowKind::session5h, 1.3, true, now + 1800, now + 7260), WindowKind::session5h,
         {"Session limit in ~30m", Consequence::sessionPause, Severity::amber,
          "A short pause until the 5-hour window resets in 2h 1m."}},
        {input(WindowKind::weeklyAll, 1.3, true, now + 60), WindowKind::weeklyAll,
         {"Locked out in ~1m", Consequence::lockout, Severity::red,
          "Full lockout until reset in \u2014. Ease off to make it."}},
        {input(WindowKind::weeklyOpus, 1.3, true, now + 10, now + 200000), WindowKind::weeklyOpus,
         {"Opus dry in ~1m", Consequence::downgradeToSonnet, Severity::amber,
          "Drops to Sonnet-only, then resets in 2d 7h. Weekly lockout not projected."}},
        // Already run out (the projection puts the crossing at now): reached, not "in ~1m",
        // and nothing to ease off for; the severities stay the breach's.
        {input(WindowKind::session5h, 1.0, true, now, now + 7200), WindowKind::session5h,
         {"Session limit reached", Consequence::sessionPause, Severity::red,
          "A short pause until the 5-hour window resets in 2h."}},
        {input(WindowKind::weeklyAll, 1.0, true, now, now + 2 * 86400 + 23 * 3600), WindowKind::weeklyAll,
         {"Weekly limit reached", Consequence::lockout, Severity::red, "Full lockout until reset in 2d 23h."}},
        {input(WindowKind::weeklyAll, 1.2, true, now - 3600), WindowKind::weeklyAll,
         {"Weekly limit reached", Consequence::lockout, Severity::red, "Full lockout until the next reset."}},
        {input(WindowKind::weeklyOpus, 1.0, true, now, now + 200000), WindowKind::weeklyOpus,
         {"Opus limit reached", Consequence::downgradeToSonnet, Severity::amber,
          "Sonnet-only until reset in 2d 7h. Weekly lockout not projected."}},
        // One second still to go is still to come.
        {input(WindowKind::weeklyAll, 1.3, true, now + 1, now + 86400), WindowKind::weeklyAll,
         {"Locked out in ~1m", Consequence::lockout, Severity::red, "Full lockout until reset in 1d. Ease off to make it."}},
        {input(WindowKind::weeklyAll, 1.234), WindowKind::weeklyAll,
         {"On track", Consequence::fine, Severity::green, "Projected to reach about 123% by reset \u2014 with headroom."}},
        {input(WindowKind::weeklyAll, 1.3, true), WindowKind::weeklyAll,
         {"On track", Consequence::fine, Severity::green, "Projected to reach about 130% by reset \u2014 with headroom."}},
        {input(WindowKind::weeklyAll, 0.9), WindowKind::session5h,
         {"On track", Consequence::fine, Severity::green, "Nothing projected to run out before reset."}},
    };
    // The last case asks about session5h while only a weeklyAll input is given. No input matches
    // the binding kind, so the neutral text appears, just as it does for an empty list.
    for (const auto& c : cases) EXPECT_EQ(BindingResolver::verdict(c.binding, {c.input}, now), c.expected) << c.expected.headline;
    EXPECT_EQ(BindingResolver::verdict(WindowKind::weeklyOpus, {}, now).subtext, "Nothing projected to run out before reset.");
}

// A meter at its limit whose reset is not known breaches nothing before it; it still reads as
// reached, as the banner for that reading says, and a share short of the limit stays on track.
// Only a reading says a limit is reached: the raw log measure at or past 1 is no share of one.
TEST(BindingResolver, AMeterAtItsLimitIsReachedOnlyByAReading) {
    // Anchored and at or past 1, every kind reads as reached. Without a reset, the subtext falls
    // back to "the next reset" or "resets." with no duration. Opus stays amber because its
    // consequence is a downgrade to Sonnet, not a lockout.
    const Verdict weeklyReached{"Weekly limit reached", Consequence::lockout, Severity::red,
                                "Full lockout until the next reset."};
    struct Case {
        WindowKind kind;
        double used;
        bool anchored;
        Verdict expected;
    };
    const Case cases[] = {
        {WindowKind::weeklyAll, 1.0, true, weeklyReached},
        {WindowKind::session5h, 1.2, true,
         {"Session limit reached", Consequence::sessionPause, Severity::red,
          "A short pause until the 5-hour window resets."}},
        {WindowKind::weeklyOpus, 1.0, true,
         {"Opus limit reached", Consequence::downgradeToSonnet, Severity::amber,
          "Sonnet-only until the next reset. Weekly lockout not projected."}},
        {WindowKind::weeklyAll, 0.995, true,
         {"On track", Consequence::fine, Severity::green, "Projected to reach about 99% by reset \u2014 with headroom."}},
        {WindowKind::weeklyAll, 1.0, false,
         {"On track", Consequence::fine, Severity::green, "Projected to reach about 100% by reset \u2014 with headroom."}},
        {WindowKind::session5h, 1.5, false,
         {"On track", Consequence::fine, Severity::green, "Projected to reach about 150% by reset \u2014 with headroom."}},
    };
    for (const auto& c : cases) {
        // The helper also sets the end fraction to used, so an unanchored 1.5 reads "about 150%"
        // on track rather than reached.
        Input meter = input(c.kind, c.used);
        meter.state.used = c.used;
        meter.state.confidence.anchored = c.anchored;
        EXPECT_EQ(BindingResolver::verdict(c.kind, {meter}, now), c.expected) << c.expected.headline << c.used;
    }

    // With a reset, a raw measure whose run-out moment has passed stays the log's forecast.
    Input raw = input(WindowKind::weeklyAll, 1.2, true, now, now + 86400);
    raw.state.used = 1.2;
    // Anchored, the reading wins and the window reads as reached.
    EXPECT_EQ(BindingResolver::verdict(WindowKind::weeklyAll, {raw}, now).headline, "Weekly limit reached");
    raw.state.confidence.anchored = false;
    // Unanchored, a run-out at now still counts as upcoming, and the text falls back to the log's
    // forecast: "~1m" with the one-day reset.
    EXPECT_EQ(BindingResolver::verdict(WindowKind::weeklyAll, {raw}, now),
              (Verdict{"Locked out in ~1m", Consequence::lockout, Severity::red,
                       "Full lockout until reset in 1d. Ease off to make it."}));
}

TEST(BindingResolver, NoBreachPercentages) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double endFraction;
        const char* percent;
    };
    // 0.125 shows as 13 and 0.0049 as 0. A negative, NaN or minus-infinity end fraction shows 0.
    const Case cases[] = {{0.005, "1"}, {0.0049, "0"}, {0.125, "13"}, {-0.2, "0"}, {std::nan(""), "0"}, {-inf, "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(BindingResolver::verdict(WindowKind::weeklyAll, {input(WindowKind::weeklyAll, c.endFraction)}, now).subtext,
                  std::string("Projected to reach about ") + c.percent + "% by reset \u2014 with headroom.")
            << c.endFraction;
    // Out of range still yields a verdict.
    EXPECT_EQ(BindingResolver::verdict(WindowKind::weeklyAll, {input(WindowKind::weeklyAll, inf)}, now).headline, "On track");
}
