/*
 * Tests ThresholdAlerts, which turns window meter readings into percentage alerts and a
 * limit-reached alert at 100. update() takes the meters, the current time and an optional snooze
 * end. For each window kind it keeps an episode holding the window start and the highest level
 * fired, announces only the highest newly crossed level, and re-arms once the window start moves
 * by half the window. Alerts come back sorted by threshold, the texts depend on kind and reset,
 * and the state round-trips through JSON with strict integer checks.
 */
#include "UsageEngine/ThresholdAlerts.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace brimwell;

namespace {

const Date t0 = Date::since1970(1'800'000'000);

// An anchored meter gets a calibrated confidence. An unanchored one gets Confidence::unknown(),
// which update() never alerts on.
WindowState meter(WindowKind kind, double used, Date start = t0, bool anchored = true,
                  std::optional<Date> resetsAt = std::nullopt) {
    WindowState s;
    s.kind = kind;
    s.used = used;
    s.windowStart = start;
    s.resetsAt = resetsAt;
    s.confidence = anchored ? Confidence{true, 0.0, 0.01} : Confidence::unknown();
    return s;
}

std::vector<std::int64_t> thresholdsOf(const std::vector<ThresholdAlert>& alerts) {
    std::vector<std::int64_t> out;
    for (const auto& a : alerts) out.push_back(a.threshold);
    return out;
}

} // namespace

TEST(ThresholdAlerts, EachLevelOncePerWindowInstance) {
    ThresholdAlerts state(ThresholdAlerts::defaultThresholds());
    struct Step {
        double used;
        std::vector<std::int64_t> fired;
    };
    // Readings climb within one window instance, so each level fires once, a reading between
    // levels fires nothing, and 1.3 adds nothing after the reach at 1.0.
    const Step steps[] = {{0.92, {90}}, {0.93, {}}, {0.96, {95}}, {0.995, {99}}, {1.0, {100}}, {1.3, {}}};
    for (const auto& step : steps)
        EXPECT_EQ(thresholdsOf(state.update({meter(WindowKind::session5h, step.used)}, t0, std::nullopt)), step.fired)
            << step.used;
    // After the reach the stored level is 100, and a kind that never had an episode reports 0.
    EXPECT_EQ(state.firedThreshold(WindowKind::session5h), 100);
    EXPECT_EQ(state.firedThreshold(WindowKind::weeklyOpus), 0);
}

// A reading at or past the limit announces the limit reached, once per window instance, and
// never a level on the way there: "99% … Hitting 100% …" at 100 % would say the limit is
// still ahead, and beside the reach it would be a second banner for one event.
TEST(ThresholdAlerts, AReadingAtTheLimitAnnouncesTheReachInPlaceOfEveryLevel) {
    struct Case {
        const char* name;
        std::vector<double> readings;
        std::vector<std::vector<std::int64_t>> fired; // per reading
    };
    const Case cases[] = {
        {"a start at the limit", {1.0, 1.0}, {{100}, {}}},
        {"a start past it", {1.3}, {{100}}},
        {"a climb from 95 %", {0.95, 1.0, 1.02}, {{95}, {100}, {}}},
        {"a climb from 99 %", {0.995, 1.0}, {{99}, {100}}},
        {"a reading just under it", {0.9999}, {{99}}},
        {"back under it, as a late reading of the same window", {1.0, 0.995}, {{100}, {}}},
    };
    for (const auto& c : cases) {
        // Each case runs on fresh state for all three kinds, with readings a minute apart in the
        // same window instance.
        for (const auto kind : {WindowKind::session5h, WindowKind::weeklyAll, WindowKind::weeklyOpus}) {
            ThresholdAlerts state(ThresholdAlerts::defaultThresholds());
            for (std::size_t i = 0; i < c.readings.size(); ++i)
                EXPECT_EQ(thresholdsOf(state.update({meter(kind, c.readings[i])}, t0 + 60.0 * i, std::nullopt)), c.fired[i])
                    << c.name << ", " << rawValue(kind) << ", reading " << i;
        }
    }

    // The reach is the window instance's: the next instance announces its own.
    ThresholdAlerts state(ThresholdAlerts::defaultThresholds());
    state.update({meter(WindowKind::session5h, 1.0)}, t0, std::nullopt);
    EXPECT_EQ(thresholdsOf(state.update({meter(WindowKind::session5h, 1.0, t0 + 18000)}, t0 + 18000, std::nullopt)),
              (std::vector<std::int64_t>{100}));
    // Reached while snoozed: counted, never announced later.
    ThresholdAlerts snoozed(ThresholdAlerts::defaultThresholds());
    // The third argument is the snooze end: t0 lies before it and t0 + 120 lies after it.
    EXPECT_TRUE(snoozed.update({meter(WindowKind::weeklyAll, 1.0)}, t0, t0 + 60).empty());
    EXPECT_TRUE(snoozed.update({meter(WindowKind::weeklyAll, 1.0)}, t0 + 120, t0 + 60).empty());
    EXPECT_EQ(snoozed.firedThreshold(WindowKind::weeklyAll), 100);
}

TEST(ThresholdAlerts, AReachIsAnnouncedForTheReadingThatShowsItInThisWindowInstanceOnly) {
    ThresholdAlerts state(ThresholdAlerts::defaultThresholds());
    // The weekly meter reaches the limit while the session stops at 99, which sets up the cases
    // below.
    state.update({meter(WindowKind::weeklyAll, 1.0), meter(WindowKind::session5h, 0.995)}, t0, std::nullopt);
    struct Case {
        const char* name;
        WindowState meter;
        bool announced;
    };
    // reachAnnounced needs an anchored meter at or past the limit whose kind fired 100 in the same
    // instance. A start shifted by an hour is still that instance, and a start a week later is
    // not.
    const Case cases[] = {
        {"the reading announced", meter(WindowKind::weeklyAll, 1.0), true},
        {"past it, same instance", meter(WindowKind::weeklyAll, 1.1, t0 + 3600), true},
        {"under the limit", meter(WindowKind::weeklyAll, 0.995), false},
        {"not calibrated by a reading", meter(WindowKind::weeklyAll, 1.0, t0, false), false},
        {"a later instance, its episode left as it was", meter(WindowKind::weeklyAll, 1.0, t0 + 7 * 86400), false},
        {"a window whose highest level is 99", meter(WindowKind::session5h, 1.0), false},
        {"a window never seen", meter(WindowKind::weeklyOpus, 1.0), false},
    };
    for (const auto& c : cases) EXPECT_EQ(state.reachAnnounced(c.meter), c.announced) << c.name;
}

TEST(ThresholdAlerts, OnlyTheHighestCrossedLevelIsAnnounced) {
    ThresholdAlerts state(ThresholdAlerts::defaultThresholds());
    // At 0.99 the 90 and 95 levels are crossed as well, yet the single alert carries only 99,
    // along with the reading and the reset.
    const auto alerts = state.update({meter(WindowKind::weeklyAll, 0.99, t0, true, t0 + 3600)}, t0, std::nullopt);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], (ThresholdAlert{WindowKind::weeklyAll, 99, 0.99, t0 + 3600}));
    EXPECT_TRUE(alerts[0].isCritical());
    // A lower reading in the same instance fires nothing, because 99 is already recorded.
    EXPECT_TRUE(state.update({meter(WindowKind::weeklyAll, 0.95)}, t0, std::nullopt).empty());
}

TEST(ThresholdAlerts, UnanchoredMetersNeverNotifyAndKeepTheirEpisode) {
    ThresholdAlerts state(ThresholdAlerts::defaultThresholds());
    state.update({meter(WindowKind::session5h, 0.91)}, t0, std::nullopt);
    const auto before = state;
    // An unanchored meter neither fires, even at 1.0, nor moves the episode to its new window
    // start, so the whole state compares equal.
    EXPECT_TRUE(state.update({meter(WindowKind::session5h, 1.0, t0 + 18000, false)}, t0, std::nullopt).empty());
    EXPECT_EQ(state, before);
}

TEST(ThresholdAlerts, ReArmDistanceIsHalfTheWindow) {
    struct Case {
        WindowKind kind;
        double shift;
        bool rearmed;
    };
    // The shifts are half of each window: 9000 s of the session's 18000 and 302400 s of a week's
    // 604800. The shift counts in either direction, as -302400 shows, and one second short keeps
    // the old episode.
    const Case cases[] = {
        {WindowKind::session5h, 9000, true},     {WindowKind::session5h, 8999, false},
        {WindowKind::weeklyAll, 302400, true},   {WindowKind::weeklyAll, 302399, false},
        {WindowKind::weeklyOpus, -302400, true}, {WindowKind::weeklyOpus, 302399, false},
    };
    for (const auto& c : cases) {
        ThresholdAlerts state(ThresholdAlerts::defaultThresholds());
        state.update({meter(c.kind, 0.91)}, t0, std::nullopt);
        const auto again = state.update({meter(c.kind, 0.91, t0 + c.shift)}, t0, std::nullopt);
        EXPECT_EQ(again.size(), c.rearmed ? 1u : 0u) << rawValue(c.kind) << " " << c.shift;
        // Even when the episode does not re-arm, the stored window start follows the latest
        // reading.
        EXPECT_EQ(state.episodes.at(std::string(rawValue(c.kind))).windowStart, t0 + c.shift);
    }
}

TEST(ThresholdAlerts, SnoozedLevelsCountAsAnnounced) {
    ThresholdAlerts state(ThresholdAlerts::defaultThresholds());
    // Levels crossed while snoozed are recorded as fired. So 0.96 after the snooze adds nothing,
    // while 0.99 announces 99.
    EXPECT_TRUE(state.update({meter(WindowKind::weeklyAll, 0.95)}, t0, t0 + 60).empty());
    EXPECT_EQ(state.firedThreshold(WindowKind::weeklyAll), 95);
    EXPECT_TRUE(state.update({meter(WindowKind::weeklyAll, 0.96)}, t0 + 61, t0 + 60).empty());
    EXPECT_EQ(thresholdsOf(state.update({meter(WindowKind::weeklyAll, 0.99)}, t0 + 62, t0 + 60)), (std::vector<std::int64_t>{99}));

    ThresholdAlerts edge(ThresholdAlerts::defaultThresholds());
    EXPECT_EQ(edge.update({meter(WindowKind::weeklyAll, 0.9)}, t0, t0).size(), 1u); // snooze ending now: not snoozed
}

TEST(ThresholdAlerts, ResultSortedByThresholdAcrossMeters) {
    ThresholdAlerts state(ThresholdAlerts::defaultThresholds());
    // The result is sorted by threshold rather than by meter order, so weeklyAll's 90 comes before
    // session5h's 95.
    const auto alerts = state.update({meter(WindowKind::session5h, 0.95), meter(WindowKind::weeklyAll, 0.9)}, t0, std::nullopt);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].window, WindowKind::weeklyAll);
    EXPECT_EQ(alerts[1].window, WindowKind::session5h);

    // With no thresholds, even a reading of 1.5 announces nothing, yet an episode keyed by the
    // kind's raw value is still stored.
    ThresholdAlerts none(std::vector<std::int64_t>{});
    EXPECT_TRUE(none.update({meter(WindowKind::session5h, 1.5)}, t0, std::nullopt).empty());
    EXPECT_EQ(none.episodes.count("session5h"), 1u);
}

TEST(ThresholdAlerts, Texts) {
    struct Case {
        ThresholdAlert alert;
        std::string title;
        std::string body;
    };
    // Bodies count down from the time passed to body(). Two days and four hours reads 2d 4h,
    // 200000 s reads 2d 7h with the minutes dropped, 2h 15m keeps its minutes, and a reset 90 s in
    // the past reads 1m. A missing reset is written in words instead of a countdown.
    const Case cases[] = {
        {{WindowKind::weeklyAll, 95, 0.95, t0 + 2 * 86400 + 4 * 3600}, "95% of your weekly limit used",
         "Hitting 100% locks you out until the weekly window resets in 2d 4h."},
        {{WindowKind::session5h, 90, 0.9, std::nullopt}, "90% of your session limit used",
         "Hitting 100% pauses Claude until the 5-hour session resets at the next reset."},
        {{WindowKind::weeklyOpus, 99, 0.99, t0 - 90}, "99% of your Opus weekly limit used",
         "Hitting 100% drops Opus to Sonnet until the Opus window resets in 1m."},
        // The reach reads as the verdict at that moment reads.
        {{WindowKind::weeklyAll, 100, 1.0, t0 + 2 * 86400 + 23 * 3600}, "Weekly limit reached",
         "Full lockout until reset in 2d 23h."},
        {{WindowKind::session5h, 100, 1.04, t0 + 2 * 3600 + 15 * 60}, "Session limit reached",
         "A short pause until the 5-hour window resets in 2h 15m."},
        {{WindowKind::weeklyOpus, 100, 1.0, t0 + 200000}, "Opus limit reached", "Sonnet-only until reset in 2d 7h."},
        // Claude Code may hand over a reading without its reset: the banner says so in words.
        {{WindowKind::weeklyAll, 100, 1.0, std::nullopt}, "Weekly limit reached", "Full lockout until the next reset."},
        {{WindowKind::session5h, 100, 1.0, std::nullopt}, "Session limit reached",
         "A short pause until the 5-hour window resets."},
        {{WindowKind::weeklyOpus, 100, 1.0, std::nullopt}, "Opus limit reached", "Sonnet-only until the next reset."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.alert.title(), c.title);
        EXPECT_EQ(c.alert.body(t0), c.body);
    }
    // Threshold 98 is not critical even at a reading of 1, while 99 was critical above.
    EXPECT_FALSE((ThresholdAlert{WindowKind::weeklyAll, 98, 1, std::nullopt}).isCritical());
}

TEST(ThresholdAlerts, StoredForm) {
    ThresholdAlerts state(ThresholdAlerts::defaultThresholds());
    state.update({meter(WindowKind::weeklyAll, 0.91, Date::since2001(700000))}, t0, std::nullopt);
    // Episodes are keyed by the kind's raw value, and the window start is stored as the number
    // given to Date::since2001.
    const nlohmann::json encoded = state;
    EXPECT_EQ(encoded, nlohmann::json::parse(
                           R"({"thresholds":[90,95,99],"episodes":{"weeklyAll":{"windowStart":700000,"highestFired":90}}})"));
    EXPECT_EQ(encoded.get<ThresholdAlerts>(), state);

    // Decoding an empty episode map equals fresh state with the defaults, whose thresholds are 90,
    // 95 and 99.
    EXPECT_EQ(nlohmann::json::parse(R"({"thresholds":[90,95,99],"episodes":{}})").get<ThresholdAlerts>(),
              ThresholdAlerts(ThresholdAlerts::defaultThresholds()));
    // An episode key that names no known kind is kept rather than rejected, and INT64_MAX is
    // accepted as a threshold.
    const auto odd = nlohmann::json::parse(R"({"thresholds":[],"episodes":{"mystery":{"windowStart":1,"highestFired":2}}})")
                         .get<ThresholdAlerts>();
    EXPECT_EQ(odd.episodes.count("mystery"), 1u);
    EXPECT_EQ(nlohmann::json::parse(R"({"thresholds":[9223372036854775807],"episodes":{}})").get<ThresholdAlerts>().thresholds,
              std::vector<std::int64_t>{INT64_MAX});

    // Each text must throw: a missing key, a wrong type, a missing highestFired, a string window
    // start, a fraction, or a whole number outside the signed 64-bit range.
    const char* bad[] = {
        R"({"thresholds":[90,95,99]})",
        R"({"episodes":{}})",
        R"({"thresholds":"90","episodes":{}})",
        R"({"thresholds":[90],"episodes":{"weeklyAll":{"windowStart":1}}})",
        R"({"thresholds":[90],"episodes":{"weeklyAll":{"windowStart":"1","highestFired":0}}})",
        R"({"thresholds":[90.5],"episodes":{}})",
        // Whole numbers past the signed 64-bit range fail rather than wrap around.
        R"({"thresholds":[18446744073709551615],"episodes":{}})",
        R"({"thresholds":[9223372036854775808],"episodes":{}})",
        R"({"thresholds":[90],"episodes":{"weeklyAll":{"windowStart":1,"highestFired":18446744073709551615}}})",
        R"({"thresholds":[-9223372036854775809],"episodes":{}})",
    };
    for (const char* text : bad)
        EXPECT_THROW(nlohmann::json::parse(text).get<ThresholdAlerts>(), nlohmann::json::exception) << text;
}
