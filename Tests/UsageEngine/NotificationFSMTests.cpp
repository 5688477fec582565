#include "UsageEngine/NotificationFSM.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace brimwell;

namespace {

const Date t0 = Date::since1970(1'800'000'000);

NotificationFSM coordinatorMachine() { return NotificationFSM(1800, 86400); }

} // namespace

TEST(NotificationFSM, QuietWhileNotBreaching) {
    auto fsm = coordinatorMachine();
    EXPECT_EQ(fsm.update(Breaching::no, Severity::green, std::nullopt, t0), (NotificationDecision{AlertLevel::normal, false}));
    EXPECT_EQ(fsm, coordinatorMachine());
}

TEST(NotificationFSM, SustainedBreachAnnouncesHeadsUpOnce) {
    auto fsm = coordinatorMachine();
    EXPECT_EQ(fsm.update(Breaching::yes, Severity::amber, std::nullopt, t0), (NotificationDecision{AlertLevel::advisory, false}));
    EXPECT_EQ(fsm.overSince, t0);
    EXPECT_EQ(fsm.update(Breaching::yes, Severity::amber, std::nullopt, t0 + 1799), (NotificationDecision{AlertLevel::advisory, false}));
    EXPECT_EQ(fsm.update(Breaching::yes, Severity::amber, std::nullopt, t0 + 1800), (NotificationDecision{AlertLevel::headsUp, true}));
    EXPECT_EQ(fsm.update(Breaching::yes, Severity::amber, std::nullopt, t0 + 1900), (NotificationDecision{AlertLevel::headsUp, false}));
    EXPECT_EQ(fsm.overSince, t0);
}

TEST(NotificationFSM, CriticalOnFirstUpdate) {
    struct Case {
        Severity severity;
        std::optional<double> secondsToEmpty;
        AlertLevel level;
        bool banner;
    };
    const Case cases[] = {
        {Severity::amber, 86399, AlertLevel::critical, true},
        {Severity::amber, 86400, AlertLevel::advisory, false},
        {Severity::red, std::nullopt, AlertLevel::critical, true},
        {Severity::amber, std::nan(""), AlertLevel::advisory, false},
        {Severity::amber, -5, AlertLevel::critical, true},
    };
    for (const auto& c : cases) {
        auto fsm = coordinatorMachine();
        EXPECT_EQ(fsm.update(Breaching::yes, c.severity, c.secondsToEmpty, t0), (NotificationDecision{c.level, c.banner}))
            << c.secondsToEmpty.value_or(-1);
    }
}

TEST(NotificationFSM, AtMostTwoBannersPerBreachAndReArmsAfterIt) {
    auto fsm = coordinatorMachine();
    fsm.update(Breaching::yes, Severity::amber, std::nullopt, t0);
    EXPECT_TRUE(fsm.update(Breaching::yes, Severity::amber, std::nullopt, t0 + 1800).fireBanner);
    EXPECT_EQ(fsm.update(Breaching::yes, Severity::amber, 3600, t0 + 1900), (NotificationDecision{AlertLevel::critical, true}));
    EXPECT_EQ(fsm.update(Breaching::yes, Severity::amber, std::nullopt, t0 + 2000), (NotificationDecision{AlertLevel::headsUp, false}));
    EXPECT_EQ(fsm.update(Breaching::yes, Severity::amber, 3600, t0 + 2100), (NotificationDecision{AlertLevel::critical, false}));

    EXPECT_EQ(fsm.update(Breaching::no, Severity::green, std::nullopt, t0 + 2200), (NotificationDecision{AlertLevel::normal, false}));
    EXPECT_EQ(fsm.overSince, std::nullopt);
    EXPECT_EQ(fsm.highestFired, AlertLevel::normal);
    EXPECT_TRUE(fsm.update(Breaching::yes, Severity::red, std::nullopt, t0 + 2300).fireBanner);
}

TEST(NotificationFSM, SnoozeSwallowsLevelsReachedDuringIt) {
    auto fsm = coordinatorMachine();
    fsm.snooze(t0 + 3000);
    fsm.update(Breaching::yes, Severity::amber, std::nullopt, t0);
    EXPECT_EQ(fsm.update(Breaching::yes, Severity::amber, std::nullopt, t0 + 1800), (NotificationDecision{AlertLevel::headsUp, false}));
    EXPECT_EQ(fsm.highestFired, AlertLevel::headsUp);
    EXPECT_FALSE(fsm.update(Breaching::yes, Severity::amber, std::nullopt, t0 + 3001).fireBanner);
    EXPECT_TRUE(fsm.update(Breaching::yes, Severity::red, std::nullopt, t0 + 3002).fireBanner);
    EXPECT_EQ(fsm.snoozeUntil, t0 + 3000); // the breach ending never clears a snooze

    auto atEdge = coordinatorMachine();
    atEdge.snooze(t0);
    EXPECT_TRUE(atEdge.update(Breaching::yes, Severity::red, std::nullopt, t0).fireBanner);
}

TEST(NotificationFSM, StoredForm) {
    auto fresh = coordinatorMachine();
    const nlohmann::json encoded = fresh;
    EXPECT_EQ(encoded, nlohmann::json::parse(R"({"sustainSeconds":1800,"criticalWithinSeconds":86400,"level":0,"highestFired":0})"));

    auto busy = coordinatorMachine();
    busy.update(Breaching::yes, Severity::red, std::nullopt, Date::since2001(1000.5));
    busy.snooze(Date::since2001(5000));
    const nlohmann::json full = busy;
    EXPECT_EQ(full.at("overSince"), 1000.5);
    EXPECT_EQ(full.at("snoozeUntil"), 5000);
    EXPECT_EQ(full.at("level"), 3);
    EXPECT_EQ(full.get<NotificationFSM>(), busy);

    const auto decoded = nlohmann::json::parse(
        R"({"sustainSeconds":1800,"criticalWithinSeconds":86400,"level":0,"highestFired":0,"overSince":null,"extra":true})")
                             .get<NotificationFSM>();
    EXPECT_EQ(decoded, fresh);
}

TEST(NotificationFSM, StoredFormRejects) {
    const char* bad[] = {
        R"({"sustainSeconds":1800,"criticalWithinSeconds":86400,"level":4,"highestFired":0})",
        R"({"sustainSeconds":1800,"criticalWithinSeconds":86400,"level":0})",
        R"({"sustainSeconds":"1800","criticalWithinSeconds":86400,"level":0,"highestFired":0})",
        R"({"sustainSeconds":1800,"criticalWithinSeconds":86400,"level":1.5,"highestFired":0})",
        R"({"sustainSeconds":1800,"criticalWithinSeconds":86400,"level":0,"highestFired":-1})",
        R"({"sustainSeconds":1800,"criticalWithinSeconds":86400,"level":0,"highestFired":0,"overSince":"x"})",
        R"([1,2])",
    };
    for (const char* text : bad)
        EXPECT_THROW(nlohmann::json::parse(text).get<NotificationFSM>(), nlohmann::json::exception) << text;
}

namespace {

// One snapshot as the coordinator hands it over: which window binds (by what its limit
// does), how urgent, how soon it runs out, and when.
struct Pass {
    std::optional<Consequence> consequence;
    Severity severity;
    std::optional<double> secondsToEmpty;
    TimeInterval at;
    Breaching breaching = Breaching::yes;
};

// '*' for each pass that posts a pace banner, '.' for each that does not.
std::string banners(NotificationFSM& fsm, const std::vector<Pass>& passes) {
    std::string out;
    for (const auto& p : passes)
        out += fsm.update(p.breaching, p.severity, p.secondsToEmpty, t0 + p.at, p.consequence).fireBanner ? '*' : '.';
    return out;
}

constexpr auto sessionPause = Consequence::sessionPause;
constexpr auto lockout = Consequence::lockout;
constexpr auto sonnet = Consequence::downgradeToSonnet;

} // namespace

// Within one breach the binding window can change; a window whose limit does worse to the
// user gets its own banners, a milder one (or a return to one announced) gets none.
TEST(NotificationFSM, AGraverBindingWindowIsAnnouncedWithinOneBreach) {
    struct Case {
        const char* name;
        std::vector<Pass> passes;
        const char* expected;
        std::optional<TimeInterval> snoozeUntil = std::nullopt;
    };
    const Case cases[] = {
        {"session heading over, then the week due to lock out in 27 minutes",
         {{sessionPause, Severity::amber, 7260, 0}, {sessionPause, Severity::amber, 7000, 600}, {lockout, Severity::red, 1620, 1200},
          {lockout, Severity::red, 1500, 1300}},
         "*.*."},
        {"the week first, then the session: milder, nothing new",
         {{lockout, Severity::red, 20000, 0}, {sessionPause, Severity::red, 1000, 60}, {lockout, Severity::red, 900, 120}},
         "*.."},
        {"flapping between session and week announces the week once",
         {{sessionPause, Severity::amber, 5000, 0}, {lockout, Severity::red, 4000, 60}, {sessionPause, Severity::amber, 3000, 120},
          {lockout, Severity::red, 2900, 180}, {sessionPause, Severity::amber, 2800, 240}},
         "**..."},
        {"Opus drying out, then the session, then the week",
         {{sonnet, Severity::amber, 200000, 0}, {sonnet, Severity::amber, 190000, 1800},
          {sessionPause, Severity::amber, 5000, 1900}, {lockout, Severity::red, 3000, 2000}},
         ".***"},
        {"session, then Opus: milder",
         {{sessionPause, Severity::amber, 5000, 0}, {sonnet, Severity::amber, 3600, 60}}, "*."},
        // Not reachable with today's verdicts (a weekly breach is always red), but a graver
        // window still waits for its level: nothing is announced at advisory.
        {"a graver window below heads-up waits for its level",
         {{sessionPause, Severity::red, 1000, 0}, {lockout, Severity::amber, std::nullopt, 60},
          {lockout, Severity::amber, std::nullopt, 1800}, {lockout, Severity::red, 100, 1900}},
         "*.**"},
        {"the end of the breach forgets the windows announced",
         {{lockout, Severity::red, 1000, 0}, {std::nullopt, Severity::green, std::nullopt, 60, Breaching::no},
          {sessionPause, Severity::red, 900, 120}, {lockout, Severity::red, 800, 180}},
         "*.**"},
        {"a graver window reached while snoozed counts as announced",
         {{sessionPause, Severity::amber, 5000, 0}, {lockout, Severity::red, 1000, 60}, {lockout, Severity::red, 900, 200}},
         "...", 100},
        {"without the binding window's consequence windows are not compared",
         {{std::nullopt, Severity::amber, 5000, 0}, {std::nullopt, Severity::red, 1000, 60}}, "*."},
    };
    for (const auto& c : cases) {
        auto fsm = coordinatorMachine();
        if (c.snoozeUntil) fsm.snooze(t0 + *c.snoozeUntil);
        EXPECT_EQ(banners(fsm, c.passes), c.expected) << c.name;
    }
}

// notification-state.json is shared by every version the user runs: a machine stored by
// this one keeps every key an earlier reader requires, as it was, plus the window announced;
// one stored by an earlier version (without it) stays quiet as that version would.
TEST(NotificationFSM, StoredFormCarriesTheAnnouncedWindowBothWays) {
    auto fsm = coordinatorMachine();
    banners(fsm, {{sessionPause, Severity::amber, 7260, 0}});
    nlohmann::json stored = fsm;
    EXPECT_EQ(stored, nlohmann::json::parse(R"({"sustainSeconds":1800,"criticalWithinSeconds":86400,"level":3,
        "overSince":)" + std::to_string(t0.secondsSince2001()) + R"(,"highestFired":3,
        "announcedConsequence":"sessionPause"})"));
    EXPECT_EQ(stored.get<NotificationFSM>(), fsm);

    // Read back by this version, the week that binds next is announced.
    auto reread = stored.get<NotificationFSM>();
    EXPECT_EQ(banners(reread, {{lockout, Severity::red, 1620, 1200}}), "*");

    // The same state as an earlier version stored it: the week binding now counts as what was
    // announced; later passes in the breach compare against it.
    stored.erase("announcedConsequence");
    auto earlier = stored.get<NotificationFSM>();
    EXPECT_EQ(earlier.announcedConsequence, std::nullopt);
    EXPECT_EQ(banners(earlier, {{lockout, Severity::red, 1620, 1200}, {sessionPause, Severity::amber, 5000, 1300},
                                {lockout, Severity::red, 1500, 1400}}),
              "...");
    EXPECT_EQ(earlier.announcedConsequence, lockout);
    // From a session so stored, the week is graver than the session binding at the next pass.
    auto earlierSession = stored.get<NotificationFSM>();
    EXPECT_EQ(banners(earlierSession, {{sessionPause, Severity::amber, 5000, 1200}, {lockout, Severity::red, 1620, 1300}}), ".*");

    // A value this version cannot read costs only the comparison, never the machine.
    for (const char* odd : {R"("nearlyFine")", "2", "null", R"({"x":1})"}) {
        stored["announcedConsequence"] = nlohmann::json::parse(odd);
        const auto decoded = stored.get<NotificationFSM>();
        EXPECT_EQ(decoded.announcedConsequence, std::nullopt) << odd;
        EXPECT_EQ(decoded.highestFired, AlertLevel::critical) << odd;
    }
}
