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
