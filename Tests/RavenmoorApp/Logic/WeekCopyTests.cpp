/*
 * Pins down the user-facing text that WeekCopy builds from a WeekSeries: the tile stats, headline
 * and body from content, the smaller popover card from compact, and the standing, tint, ranOut and
 * resetKnown verdicts. Most tests build a series directly from capWeek or typicalWeek and change
 * one field per case. Two tests instead feed raw usage events, anchors and a gauge reading through
 * Aggregator::snapshot, so the copy is checked against the series the engine really produces.
 * Expected times are computed in UTC except in one reset-line case that uses a named zone.
 */
#include "RavenmoorApp/Logic/WeekCopy.hpp"

#include "UsageEngine/Aggregator.hpp"
#include "UsageEngine/TimeText.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace brimwell {
namespace {

using WeekCopy::Standing;

// Monday 2026-03-02 09:00 UTC; the week resets the next Monday at 09:00 UTC.
constexpr double kStart = 1772442000;
// Seconds per day, kept as a double so that fractional day offsets such as 3.3 * kDay stay exact
// enough for the Date arithmetic below.
constexpr double kDay = 86400;

const platform::TimeZone& utc() {
    // The zone is a function-local static, so it is built once and the returned reference stays
    // valid for every test that passes it into WeekCopy.
    static const auto zone = platform::TimeZone::utc();
    return zone;
}

// Three days into a capped week: half the cap used, landing `landing`.
WeekSeries capWeek(double landing) {
    // Now sits three of seven days in, so the elapsed share is 3/7 ≈ 0.4286 (shown as "43") and
    // four days remain (shown as "4d"); a usedNow of 0.5 gives a pace of 0.5 / 0.4286 ≈ 1.17.
    WeekSeries s;
    s.windowStart = Date::since1970(kStart);
    s.windowEnd = Date::since1970(kStart + 7 * kDay);
    s.now = Date::since1970(kStart + 3 * kDay);
    s.usedNow = 0.5;
    s.coneLikelyEnd = {s.windowEnd, landing};
    s.scale = SeriesScale::capFraction;
    s.limitLevel = 1.0;
    s.norm.basis = WeeklyNorm::Basis::median;
    s.intensity = 1.17;
    s.intensityIsMeaningful = true;
    return s;
}

WeekSeries typicalWeek() {
    // Built on the capped week so that times and usedNow match, then switched to the typical-weeks
    // scale. Dropping limitLevel leaves the landing of 3.0 with no cap, and boundaryEstimated
    // marks the reset as a guess.
    WeekSeries s = capWeek(3.0);
    s.scale = SeriesScale::typicalWeeks;
    s.limitLevel.reset();
    s.intensity = 1.234;
    s.boundaryEstimated = true;
    return s;
}

// Each case changes only the landing and the limit. Against a limit of 1.0, landings from 0.95 to
// 1.05 inclusive read close, anything above 1.05 reads over, and anything below 0.95 reads
// comfortable. The 2.1 / 2.0 case shows that the band scales with the limit, and the nullopt cases
// show that a missing limit behaves like 1.0.
TEST(WeekCopy, StandingThresholds) {
    // The two NaN cases set the direction of failure: a NaN limit reads over, while a NaN landing
    // reads comfortable.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double landing;
        std::optional<double> limit;
        Standing expected;
    } cases[] = {
        {1.05, 1.0, Standing::close},        {1.0500001, 1.0, Standing::over},
        {0.95, 1.0, Standing::close},        {0.9499, 1.0, Standing::comfortable},
        {2.1, 2.0, Standing::close},         {0.96, std::nullopt, Standing::close},
        {0.94, std::nullopt, Standing::comfortable},
        {2e-9, 0.0, Standing::over},         {1e-9, 0.0, Standing::close},
        {1.0, nan, Standing::over},          {nan, 1.0, Standing::comfortable},
    };
    for (const auto& c : cases) {
        auto s = capWeek(c.landing);
        s.limitLevel = c.limit;
        // The limit is printed as -1 when it is absent, so a failing nullopt case can be told
        // apart in the output.
        EXPECT_EQ(WeekCopy::standing(s), c.expected) << c.landing << " / " << c.limit.value_or(-1);
    }
}

TEST(WeekCopy, CapContentTilesInOrder) {
    // With a landing of 0.8 the full copy lists six tiles in a fixed order: used, elapsed, burn
    // rate, intensity, time left and landing. Later tests index into this order (stats[0], [2],
    // [5]).
    const auto content = WeekCopy::content(capWeek(0.8), utc());
    const std::vector<WeekCopy::Stat> expected = {
        {"50", "%", "of the weekly cap used", Standing::close}, // 0.5 / (3/7) = 1.17x
        {"43", "%", "of the week elapsed", std::nullopt},
        {"1.2\u00D7", "", "used vs. time elapsed", std::nullopt},
        {"1.17\u00D7", "", "vs a typical week", std::nullopt},
        {"4d", "", "until reset", std::nullopt},
        {"80", "%", "projected by reset", Standing::comfortable},
    };
    EXPECT_EQ(content.stats, expected);
    EXPECT_EQ(content.headline, "On track to finish the week around 80%");
    EXPECT_EQ(content.body, "Running 1.17\u00D7 your usual pace with 4d left.");
}

// Each case moves now and usedNow and checks two things: the burn-rate text on tile 2 and the pace
// standing carried on tile 0. For example, 0.84 used after 0.7 days (a tenth of the week) gives
// 8.4. Likewise 1.2 used gives 12, which is shown as 9.9, and a negative use is shown as 0.0.
TEST(WeekCopy, CapContentBurnRateTile) {
    struct Case {
        double usedNow;
        double elapsedDays;
        const char* rate;
        Standing pace;
    } cases[] = {
        {0.5, 0.35, "1.0\u00D7", Standing::comfortable}, // 5 % elapsed: the warm-up reads 1.0
        {0.84, 0.7, "8.4\u00D7", Standing::over},
        {1.2, 0.7, "9.9\u00D7", Standing::over},         // 12x shows the clamp's ceiling
        {-0.1, 3.5, "0.0\u00D7", Standing::comfortable},
        {0.525, 3.5, "1.1\u00D7", Standing::comfortable}, // 1.05 is not above 1.05
        {0.63, 3.5, "1.3\u00D7", Standing::over},
        {1.0, 6.7, "1.0\u00D7", Standing::over}, // the cap spent late in the week: not comfortable
    };
    for (const auto& c : cases) {
        auto s = capWeek(0.8);
        s.usedNow = c.usedNow;
        // Only now moves; windowEnd stays at seven days, so the elapsed share is elapsedDays / 7.
        s.now = s.windowStart + c.elapsedDays * kDay;
        const auto stats = WeekCopy::content(s, utc()).stats;
        EXPECT_EQ(stats[2].value, c.rate) << c.usedNow;
        EXPECT_EQ(stats[0].standing, c.pace) << c.usedNow;
    }
}

TEST(WeekCopy, CapContentHeadlines) {
    // The crossing is 5 days 6.5 hours in, which leaves 1 day 17.5 hours to the reset at day 7.
    // The expected bodies read "1d 17h", so the leftover half hour is dropped rather than rounded
    // up.
    const Date crossing = Date::since1970(kStart + 5 * kDay + 6.5 * 3600); // Saturday 3:30 PM
    // Three what-if spaces. In the first, usage is all in the opus family and a haiku multiplier
    // far below opus's is on offer. In the second, usage is sonnet and no cheaper family is
    // listed. The third has only effort multipliers and no families at all. Each produces a
    // different second sentence in the run-out body.
    WhatIfSpace haiku;
    haiku.byFamily = {{ModelClass::opus, 1.0}};
    haiku.familyMultiplier = {{ModelClass::opus, 5.0}, {ModelClass::haiku, 0.3}};
    WhatIfSpace sonnet;
    sonnet.byFamily = {{ModelClass::sonnet, 1.0}};
    sonnet.familyMultiplier = {{ModelClass::sonnet, 1.0}, {ModelClass::opus, 5.0}};
    WhatIfSpace effortOnly;
    effortOnly.outputShare = 0.5;
    effortOnly.effortMultiplier = {{EffortLevel::low, 0.5}, {EffortLevel::high, 1.0}};

    struct Case {
        double landing;
        std::optional<Date> crossing;
        std::optional<WhatIfSpace> whatIf;
        WeeklyNorm::Basis basis;
        const char* headline;
        const char* body;
    } cases[] = {
        {1.2, crossing, std::nullopt, WeeklyNorm::Basis::median, "You run out Saturday at 3:30 PM",
         "That is 1d 17h short of the reset."},
        {1.2, crossing, haiku, WeeklyNorm::Basis::median, "You run out Saturday at 3:30 PM",
         "That is 1d 17h short of the reset. Haiku lands you inside the cap."},
        {1.2, crossing, sonnet, WeeklyNorm::Basis::median, "You run out Saturday at 3:30 PM",
         "That is 1d 17h short of the reset. Even Sonnet at low effort leaves you over \u2014 no single "
         "change gets you there on its own."},
        {1.2, crossing, effortOnly, WeeklyNorm::Basis::median, "You run out Saturday at 3:30 PM",
         "That is 1d 17h short of the reset. Even low effort leaves you over \u2014 no single change gets "
         "you there on its own."},
        {1.02, crossing, std::nullopt, WeeklyNorm::Basis::single, "You run out Saturday at 3:30 PM",
         "That is 1d 17h short of the reset."},
        // A crossing with a landing on the limit is not a run-out.
        {1.0, crossing, std::nullopt, WeeklyNorm::Basis::single, "On track to finish the week around 100%",
         "Running 1.17\u00D7 your usual pace with 4d left."},
        {1.12, std::nullopt, std::nullopt, WeeklyNorm::Basis::median, "On track to finish the week around 112%",
         "Running 1.17\u00D7 your usual pace with 4d left."},
        {0.40, std::nullopt, std::nullopt, WeeklyNorm::Basis::median, "You will leave about 60% of the week unspent",
         "Room to spare at your current pace, with 4d left in the window."},
        {0.40, std::nullopt, std::nullopt, WeeklyNorm::Basis::mean, "You will leave about 60% of the week unspent",
         "Room to spare at your current pace, with 4d left in the window."},
        // One rounding of the unspent share, as the chart's label has it: 0.395 reads 40.
        {0.605, std::nullopt, std::nullopt, WeeklyNorm::Basis::median, "You will leave about 40% of the week unspent",
         "Room to spare at your current pace, with 4d left in the window."},
        {0.40, std::nullopt, std::nullopt, WeeklyNorm::Basis::single, "On track to finish the week around 40%",
         "Running 1.17\u00D7 your usual pace with 4d left."},
        {0.6496, std::nullopt, std::nullopt, WeeklyNorm::Basis::median, "On track to finish the week around 65%",
         "Running 1.17\u00D7 your usual pace with 4d left."},
    };
    // The cases check that a crossing yields a run-out headline only when the landing is above the
    // limit (1.2 and 1.02 do, 1.0 does not). The room-to-spare wording appears for the median and
    // mean bases but not for single. The 0.605 and 0.6496 cases straddle the boundary between
    // "leave about N% unspent" and "on track around N%".
    for (const auto& c : cases) {
        auto s = capWeek(c.landing);
        s.crossing = c.crossing;
        s.whatIf = c.whatIf;
        s.norm.basis = c.basis;
        const auto content = WeekCopy::content(s, utc());
        EXPECT_EQ(content.headline, c.headline) << c.landing;
        EXPECT_EQ(content.body, c.body) << c.landing;
    }
}

// Every case has usedNow at or above 1.0, so ranOut holds. The reached moment is 2 days 6.5 hours
// in, which leaves 4 days 17.5 hours and so reads "4d 17h". The haiku what-if is attached to show
// that it adds nothing to a week that has already run out.
TEST(WeekCopy, AWeekAtItsCapHasRunOut) {
    // The gauge at the cap: the forecast adds nothing, the landing is the cap itself.
    const Date reached = Date::since1970(kStart + 2 * kDay + 6.5 * 3600); // Wednesday 3:30 PM
    struct Case {
        double usedNow, landing;
    } cases[] = {{1.0, 1.0}, {1.0, 1.01}, {1.3, 1.3}};
    // A cheaper model on offer changes nothing for a week already out.
    WhatIfSpace haiku;
    haiku.byFamily = {{ModelClass::opus, 1.0}};
    haiku.familyMultiplier = {{ModelClass::opus, 5.0}, {ModelClass::haiku, 0.3}};
    for (const auto& c : cases) {
        auto s = capWeek(c.landing);
        s.usedNow = c.usedNow;
        s.crossing = reached;
        s.whatIf = haiku;
        const auto content = WeekCopy::content(s, utc());
        EXPECT_EQ(content.headline, "You ran out Wednesday at 3:30 PM") << c.usedNow;
        EXPECT_EQ(content.body, "That is 4d 17h short of the reset.") << c.usedNow;
        // Tile 5 (projected by reset) takes the over standing, which is the same verdict as the
        // compact card and the crit tint checked below.
        EXPECT_EQ(content.stats[5].standing, Standing::over) << c.usedNow;
        const auto compact = WeekCopy::compact(s, utc());
        EXPECT_EQ(compact.headline, "Ran out Wed 3:30 PM") << c.usedNow;
        EXPECT_EQ(compact.badge, "Over pace") << c.usedNow;
        EXPECT_EQ(compact.standing, Standing::over) << c.usedNow;
        EXPECT_EQ(WeekCopy::tint(s), WeekCopy::Tint::crit) << c.usedNow;
    }
    // Without a gauge there is no cap to have reached.
    auto typical = typicalWeek();
    // A typical-weeks series with the same overuse and crossing gets the "No gauge" badge. Its
    // standing is still over, because the landing of 3.0 is judged against the default limit of
    // 1.0.
    typical.usedNow = 1.3;
    typical.crossing = reached;
    EXPECT_EQ(WeekCopy::compact(typical, utc()).badge, "No gauge");
    EXPECT_EQ(WeekCopy::standing(typical), Standing::over); // the plain landing of 3.0
}

// The run-out moment in the tense of the moment it is read: passed (at or before now) or
// still ahead. Now is Thursday 9:00 AM.
TEST(WeekCopy, ARunOutMomentReadsInItsTense) {
    // Now is capWeek's three days in. Each crossing is set relative to now, so ranOut is expected
    // exactly when hoursFromNow <= 0. For example, -36 hours lands at 9 PM two days earlier, and
    // 58 hours lands at 7 PM two days later.
    struct Case {
        double hoursFromNow;
        double usedNow;
        const char* headline;
        const char* compactHeadline;
    } cases[] = {
        {-36, 1.0, "You ran out Tuesday at 9:00 PM", "Ran out Tue 9:00 PM"},
        {0, 1.0, "You ran out Thursday at 9:00 AM", "Ran out Thu 9:00 AM"},
        {0.5, 0.98, "You run out Thursday at 9:30 AM", "Runs out Thu 9:30 AM"},
        {58, 0.5, "You run out Saturday at 7:00 PM", "Runs out Sat 7:00 PM"},
    };
    for (const auto& c : cases) {
        auto s = capWeek(1.2);
        s.usedNow = c.usedNow;
        // The zero-offset case puts the crossing exactly at now and expects the past tense, so the
        // comparison in ranOut must include equality.
        s.crossing = s.now + c.hoursFromNow * 3600;
        EXPECT_EQ(WeekCopy::ranOut(s), c.hoursFromNow <= 0) << c.hoursFromNow;
        EXPECT_EQ(WeekCopy::content(s, utc()).headline, c.headline) << c.hoursFromNow;
        EXPECT_EQ(WeekCopy::compact(s, utc()).headline, c.compactHeadline) << c.hoursFromNow;
    }
}

// In a first week the typical week is the week itself: its share of a typical week cannot
// be known yet and reads as a dash, on the dashboard's tile and the popover's card alike.
TEST(WeekCopy, AFirstWeekHasNoShareOfATypicalWeek) {
    // The currentPace and none bases mean the typical week is this week, so the share shows a dash
    // with an empty unit. The single and median bases show the ratio 1.0 / 1 with a separate unit.
    struct Case {
        WeeklyNorm::Basis basis;
        const char* value;
        const char* unit;
    } cases[] = {
        {WeeklyNorm::Basis::currentPace, "\u2014", ""},
        {WeeklyNorm::Basis::none, "\u2014", ""},
        {WeeklyNorm::Basis::single, "1.00", "\u00D7"},
        {WeeklyNorm::Basis::median, "1.00", "\u00D7"},
    };
    for (const auto& c : cases) {
        for (const bool resetKnown : {true, false}) {
            auto s = typicalWeek();
            s.usedNow = 1.0;
            s.norm.basis = c.basis;
            // Setting windowEnd equal to now is how a series marks its reset as unknown. Each case
            // is run both ways to show that the dash does not depend on the reset being known.
            if (!resetKnown) s.windowEnd = s.now;
            const WeekCopy::Stat tile{c.value, c.unit, "of a typical week so far", std::nullopt};
            EXPECT_EQ(WeekCopy::content(s, utc()).stats[1], tile) << c.value << resetKnown;
            // The compact card joins value and unit into one string, so "1.00" plus "×" must match
            // the tile's two fields.
            const WeekCopy::CompactStat card{std::string(c.value) + c.unit, "of typical"};
            EXPECT_EQ(WeekCopy::compact(s, utc()).stats[0], card) << c.value << resetKnown;
        }
    }
}

// The week's pace against a typical week, through the engine. In a first week the typical
// week is learned from this week's own finished days, so the figure is only the week over
// itself (four steady days read 1.33) and reads as a dash; a week before it gives a real one.
// After ten idle weeks the typical week holds nothing and the figure reads as a dash too;
// where the weekday profile holds nothing but an earlier window does, that window is the
// typical week. On the cap, the first week and the return land where their own pace takes
// them.
TEST(WeekCopy, AFirstWeekHasNoPaceAgainstATypicalWeek) {
    // A reading chooses between no limit source, a synthetic ceiling anchor and a status-line
    // gauge. A history chooses which earlier days get the same turns as this week.
    enum class Reading { none, limitMessage, gauge };
    enum class History { firstWeek, weekBefore, afterTenIdleWeeks, twiceAsBusyTwoWeeksAgo };
    struct Case {
        const char* name;
        History history;
        Reading reading;
        const char* figure; // "projected vs a typical week" or "vs a typical week"
        const char* headline;
        const char* body;
    } cases[] = {
        {"first week, no reset", History::firstWeek, Reading::none, "\u2014", "This week's reset is not known yet",
         "Connect the usage helper in Settings to see this against your account's real limits."},
        {"first week, limit message", History::firstWeek, Reading::limitMessage, "\u2014",
         "Warming up \u2014 not enough of the week has elapsed yet to gauge your pace",
         "Connect the usage helper in Settings to see this against your account's real limits."},
        {"first week, gauge", History::firstWeek, Reading::gauge, "\u2014", "On track to finish the week around 70%",
         "3d 16h left in the window."},
        {"a week before, limit message", History::weekBefore, Reading::limitMessage, "1.00\u00D7",
         "This week is running 1.00\u00D7 a typical week for you",
         "That is the heaviest stretch in your recent history. Whether it breaks your account cap is a question "
         "these logs cannot answer \u2014 the shape of the week is in them, the ceiling is not."},
        {"a week before, gauge", History::weekBefore, Reading::gauge, "1.00\u00D7",
         "On track to finish the week around 70%", "Running 1.00\u00D7 your usual pace with 3d 16h left."},
        {"return, limit message", History::afterTenIdleWeeks, Reading::limitMessage, "\u2014",
         "Warming up \u2014 not enough of the week has elapsed yet to gauge your pace",
         "Connect the usage helper in Settings to see this against your account's real limits."},
        {"return, gauge", History::afterTenIdleWeeks, Reading::gauge, "\u2014",
         "On track to finish the week around 70%", "3d 16h left in the window."},
        {"two weeks ago twice as busy, gauge", History::twiceAsBusyTwoWeeksAgo, Reading::gauge, "0.50\u00D7",
         "On track to finish the week around 70%", "Running 0.50\u00D7 your usual pace with 3d 16h left."},
    };
    const Date start = Date::since1970(kStart);
    // Now falls 3.3 days in, past the 11:00 turns of day 3 (3 days plus 2 hours), so all of
    // today's events come before now.
    const Date now = start + 3.3 * kDay;
    for (const auto& c : cases) {
        // Twenty turns a day at 11:00, up to today's.
        std::vector<UsageEvent> events;
        std::vector<int> days{0, 1, 2, 3};
        // Prepended days are negative offsets from the window start. weekBefore fills the eight
        // days just before it, and afterTenIdleWeeks fills one week about eleven weeks back.
        if (c.history == History::weekBefore) days.insert(days.begin(), {-8, -7, -6, -5, -4, -3, -2, -1});
        if (c.history == History::afterTenIdleWeeks) days.insert(days.begin(), {-77, -76, -75, -74, -73, -72, -71});
        // Forty turns a day, two months after a first look: one day of each weekday among
        // eight idle ones leaves the weekday profile's medians at nothing, while the earlier
        // windows' norm has a week.
        if (c.history == History::twiceAsBusyTwoWeeksAgo) {
            // Inserting the same seven days twice gives each of them forty turns instead of
            // twenty. Day -60 is a single much earlier day ahead of them.
            for (int twice = 0; twice < 2; ++twice) days.insert(days.begin(), {-14, -13, -12, -11, -10, -9, -8});
            days.insert(days.begin(), -60);
        }
        // Every listed day gets twenty turns a minute apart starting two hours after the window's
        // start time, all with the same model, effort and token counts, so the weeks differ only
        // in how many days and turns they hold.
        for (int day : days)
            for (int turn = 0; turn < 20; ++turn)
                events.push_back({start + day * kDay + 2 * 3600.0 + turn * 60.0, "s", "m", ModelClass::opus,
                                  EffortLevel::high, 1000, 500, 2000, 10000});
        std::vector<Anchor> anchors;
        std::optional<GaugeReading> gauge;
        // The anchor is an hour old, has a ceiling of 1.0, and carries the window end at day 7,
        // which makes the reset known without any gauge.
        if (c.reading == Reading::limitMessage)
            anchors.push_back({now - 3600.0, AnchorSource::syntheticLog, WindowKind::weeklyAll, AnchorKind::ceiling,
                               1.0, start + 7 * kDay});
        if (c.reading == Reading::gauge)
            gauge = GaugeReading{(now - 60.0).secondsSince1970(), "statusLine",
                                 {{"seven_day", {40.0, (start + 7 * kDay).secondsSince1970()}}}};
        // The prior weight of 1e-7 is passed into CategoryWeights::priors before the snapshot is
        // taken.
        const auto snapshot = Aggregator(CategoryWeights::priors(1e-7), utc())
                                  .snapshot(events, anchors, gauge, now, IngestProgress::idle(), std::nullopt);
        ASSERT_TRUE(snapshot.weekSeries) << c.name;
        const auto content = WeekCopy::content(*snapshot.weekSeries, utc());
        const bool gauged = c.reading == Reading::gauge;
        // The intensity figure sits on tile 3 of the six capped tiles when a gauge is present.
        // Otherwise it sits on tile 0 of the four typical-week tiles.
        const auto& figure = content.stats[gauged ? 3 : 0];
        EXPECT_EQ(figure.value, c.figure) << c.name;
        // A dash figure must also carry no standing, so an unknowable ratio is never colored.
        if (figure.value == "\u2014") {
            EXPECT_EQ(figure.standing, std::nullopt) << c.name;
        }
        EXPECT_EQ(content.headline, c.headline) << c.name;
        EXPECT_EQ(content.body, c.body) << c.name;
        if (!gauged) {
            // The popover's card says no more than the dashboard.
            const bool warming = std::string_view(c.headline).starts_with("Warming up");
            // Only the ungauged cases are checked here. The expected compact headline follows from
            // the reading and the headline: no reset, warming up, or the 1.00× running line.
            EXPECT_EQ(WeekCopy::compact(*snapshot.weekSeries, utc()).headline,
                      c.reading == Reading::none ? "Reset not known yet"
                      : warming                  ? "Warming up"
                                                 : "Running 1.00\u00D7 a typical week")
                << c.name;
        }
    }
}

// A week the status line shows at 100 % four days in, through the engine, with a week of the
// same steady use behind it: the texts say it ran out at the turn that reached the cap, and
// that it lands at 100 % by the reset, not where its pace would have taken it.
TEST(WeekCopy, ASpentWeekLandsAtItsCap) {
    const Date start = Date::since1970(kStart);
    const Date now = start + 4 * kDay;
    std::vector<UsageEvent> events;
    // Days -8 through 3 each get twenty turns, so a week of identical use sits behind the current
    // one.
    for (int day = -8; day <= 3; ++day)
        for (int turn = 0; turn < 20; ++turn)
            events.push_back({start + day * kDay + 2 * 3600.0 + turn * 60.0, "s", "m", ModelClass::opus,
                              EffortLevel::high, 1000, 500, 2000, 10000});
    // The gauge reports 100 for the week a minute before now, four days in, with the reset still
    // at day 7.
    const GaugeReading gauge{(now - 60.0).secondsSince1970(), "statusLine",
                             {{"seven_day", {100.0, (start + 7 * kDay).secondsSince1970()}}}};
    const auto snapshot = Aggregator(CategoryWeights::priors(1e-7), utc())
                              .snapshot(events, {}, gauge, now, IngestProgress::idle(), std::nullopt);
    ASSERT_TRUE(snapshot.weekSeries);
    const auto content = WeekCopy::content(*snapshot.weekSeries, utc());
    // The last turn of day 3 (turn 19, at 2 hours 19 minutes past the window's start time) is the
    // moment expected as the run-out. Formatting is delegated to TimeText so the test does not
    // hard-code the text.
    const Date lastTurn = start + 3 * kDay + 2 * 3600.0 + 19 * 60.0;
    EXPECT_EQ(content.headline, "You ran out " + TimeText::dayAndTime(lastTurn, utc()));
    EXPECT_EQ(content.body, "That is " + TimeText::duration(start + 7 * kDay - lastTurn) + " short of the reset.");
    // The landing tile reads 100 and over, even though the week's steady pace would have carried
    // it past the cap.
    EXPECT_EQ(content.stats[5], (WeekCopy::Stat{"100", "%", "projected by reset", Standing::over}));
    EXPECT_EQ(WeekCopy::compact(*snapshot.weekSeries, utc()).headline,
              "Ran out " + TimeText::shortStamp(lastTurn, utc()));
}

TEST(WeekCopy, TypicalWeeksContent) {
    // Intensity 1.234 is shown to two decimals as 1.23×, and usedNow 0.5 reads as 0.50 of a
    // typical week. The typical-weeks layout has four tiles, and its reset tile adds "(estimated)"
    // because boundaryEstimated is set.
    auto s = typicalWeek();
    auto content = WeekCopy::content(s, utc());
    EXPECT_EQ(content.headline, "This week is running 1.23\u00D7 a typical week for you");
    EXPECT_EQ(content.body,
              "That is the heaviest stretch in your recent history. Whether it breaks your account cap is a "
              "question these logs cannot answer \u2014 the shape of the week is in them, the ceiling is not.");
    const std::vector<WeekCopy::Stat> expected = {
        {"1.23\u00D7", "", "projected vs a typical week", Standing::close},
        {"0.50", "\u00D7", "of a typical week so far", std::nullopt},
        {"43", "%", "of the week elapsed", std::nullopt},
        {"4d", "", "until reset (estimated)", std::nullopt},
    };
    EXPECT_EQ(content.stats, expected);

    // Clearing intensityIsMeaningful swaps the headline and body for the warming-up copy but keeps
    // all four tiles.
    s.intensityIsMeaningful = false;
    content = WeekCopy::content(s, utc());
    EXPECT_EQ(content.headline, "Warming up \u2014 not enough of the week has elapsed yet to gauge your pace");
    EXPECT_EQ(content.body, "Connect the usage helper in Settings to see this against your account's real limits.");
    EXPECT_EQ(content.stats.size(), 4u);
}

TEST(WeekCopy, CompactCapCard) {
    // Same crossing as in CapContentHeadlines. The card repeats the run-out and standing logic in
    // shorter words, and adds a badge of its own.
    const Date crossing = Date::since1970(kStart + 5 * kDay + 6.5 * 3600);
    struct Case {
        double landing;
        std::optional<Date> crossing;
        WeeklyNorm::Basis basis;
        const char* headline;
        const char* badge;
        Standing standing;
    } cases[] = {
        {1.2, crossing, WeeklyNorm::Basis::median, "Runs out Sat 3:30 PM", "Over pace", Standing::over},
        {1.02, crossing, WeeklyNorm::Basis::median, "Runs out Sat 3:30 PM", "Cutting it fine", Standing::close},
        {1.12, std::nullopt, WeeklyNorm::Basis::median, "Over the cap by reset", "Over pace", Standing::over},
        {0.97, std::nullopt, WeeklyNorm::Basis::median, "On track for 97%", "Close to the cap", Standing::close},
        {1.0, crossing, WeeklyNorm::Basis::median, "On track for 100%", "Close to the cap", Standing::close},
        {0.8, std::nullopt, WeeklyNorm::Basis::median, "On track for 80%", "On track", Standing::comfortable},
        {0.4, std::nullopt, WeeklyNorm::Basis::median, "Lands 40%, room to spare", "Under pace", Standing::comfortable},
        {0.4, std::nullopt, WeeklyNorm::Basis::currentPace, "On track for 40%", "On track", Standing::comfortable},
        // The card compares the unrounded landing with 0.65 of the limit.
        {0.6496, std::nullopt, WeeklyNorm::Basis::mean, "Lands 65%, room to spare", "Under pace",
         Standing::comfortable},
        {0.65, std::nullopt, WeeklyNorm::Basis::mean, "On track for 65%", "On track", Standing::comfortable},
    };
    // The used and elapsed stats do not depend on the landing, crossing or basis, so each case
    // expects the same two values, 50% and 43%.
    for (const auto& c : cases) {
        auto s = capWeek(c.landing);
        s.crossing = c.crossing;
        s.norm.basis = c.basis;
        const auto compact = WeekCopy::compact(s, utc());
        EXPECT_EQ(compact.headline, c.headline) << c.landing;
        EXPECT_EQ(compact.badge, c.badge) << c.landing;
        EXPECT_EQ(compact.standing, c.standing) << c.landing;
        const std::vector<WeekCopy::CompactStat> stats = {{"50%", "used"}, {"43%", "elapsed"}};
        EXPECT_EQ(compact.stats, stats);
    }
}

// Claude Code hands over fractional shares: one short of the cap must not read as the cap
// reached on the tiles and the card, where 100 % is what says the week is spent.
TEST(WeekCopy, AShareShortOfTheCapNeverReadsOneHundred) {
    // Shares below 1.0 must never be shown as 100 on tile 0, tile 5 or the card. For example,
    // 0.995 and 0.9996 would round to 100 but are expected as 99, while 0.845 still rounds to 85
    // and exactly 1.0 reads 100.
    const struct {
        double used, landing;
        const char* usedText;
        const char* landingText;
    } cases[] = {
        {0.995, 0.996, "99", "99"},
        {0.9996, 0.9999, "99", "99"},
        {1.0, 1.0, "100", "100"},
        {0.994, 0.845, "99", "85"},
    };
    for (const auto& c : cases) {
        auto s = capWeek(c.landing);
        s.usedNow = c.used;
        const auto content = WeekCopy::content(s, utc());
        EXPECT_EQ(content.stats[0].value, c.usedText) << c.used;
        EXPECT_EQ(content.stats[5].value, c.landingText) << c.landing;
        const auto compact = WeekCopy::compact(s, utc());
        EXPECT_EQ(compact.stats[0].value, std::string(c.usedText) + "%") << c.used;
        // Headlines are checked only below the cap, because at 1.0 the week reads as run out
        // instead.
        if (c.used < 1.0) {
            EXPECT_EQ(content.headline, std::string("On track to finish the week around ") + c.landingText + "%");
            EXPECT_EQ(compact.headline, std::string("On track for ") + c.landingText + "%");
        }
    }
}

TEST(WeekCopy, CompactTypicalCardIgnoresItsNumbers) {
    // The landing of 3.0 would read as over, yet the card's standing stays comfortable and its
    // badge says "No gauge". The tint is still warn, so tint is not taken from the card's standing
    // in this case.
    auto s = typicalWeek();
    auto compact = WeekCopy::compact(s, utc());
    EXPECT_EQ(compact.headline, "Running 1.23\u00D7 a typical week");
    EXPECT_EQ(compact.badge, "No gauge");
    EXPECT_EQ(compact.standing, Standing::comfortable);
    const std::vector<WeekCopy::CompactStat> stats = {{"0.50\u00D7", "of typical"}, {"43%", "elapsed"}};
    EXPECT_EQ(compact.stats, stats);
    EXPECT_EQ(WeekCopy::tint(s), WeekCopy::Tint::warn);
    s.intensityIsMeaningful = false;
    EXPECT_EQ(WeekCopy::compact(s, utc()).headline, "Warming up");
}

TEST(WeekCopy, ResetLine) {
    // Four days are left before a reset at Monday 9 AM UTC. The second half moves now to 4 days 19
    // hours in, leaving 2 days 5 hours, and the estimated boundary adds a "~" before the reset
    // time.
    auto s = capWeek(0.8);
    EXPECT_EQ(WeekCopy::compact(s, utc()).resetLine, "4d \u00B7 resets Mon 9 AM");
    s.boundaryEstimated = true;
    s.now = s.windowStart + 4 * kDay + 19 * 3600;
    EXPECT_EQ(WeekCopy::compact(s, utc()).resetLine, "2d 5h \u00B7 resets ~Mon 9 AM");
    // Daylight saving began in New York on 8 March: the reset reads 5 AM local.
    const auto newYork = platform::TimeZone::named("America/New_York");
    ASSERT_TRUE(newYork);
    EXPECT_EQ(WeekCopy::compact(s, *newYork).resetLine, "2d 5h \u00B7 resets ~Mon 5 AM");
}

TEST(WeekCopy, WindowEdges) {
    auto ended = capWeek(0.8);
    // Now is one day past windowEnd. The card's elapsed share is 8/7 ≈ 114%, not capped at 100,
    // and its time-left text begins "1m" rather than showing a negative span.
    ended.now = ended.windowStart + 8 * kDay;
    auto compact = WeekCopy::compact(ended, utc());
    EXPECT_EQ(compact.stats[1].value, "114%");
    EXPECT_EQ(compact.resetLine.substr(0, 2), "1m");

    auto tiny = capWeek(0.8);
    // A half-second window with now two seconds in would be 400% elapsed, yet the tile reads 200.
    // An infinite landing reads as a dash instead of a number.
    tiny.windowEnd = tiny.windowStart + 0.5;
    tiny.now = tiny.windowStart + 2;
    EXPECT_EQ(WeekCopy::content(tiny, utc()).stats[1].value, "200");

    auto huge = capWeek(std::numeric_limits<double>::infinity());
    EXPECT_EQ(WeekCopy::content(huge, utc()).stats[5].value, "\u2014");
}

TEST(WeekCopy, AWeekWithoutAKnownResetHasNoTimeLeftNorElapsedShare) {
    // No gauge reading and no limit notice: the engine ends the window at now.
    auto typical = typicalWeek();
    // The window ends at now, so resetKnown is false. Intensity is set to 1.0 and marked not
    // meaningful, and usedNow 0.35 is the only figure that can still be shown.
    typical.windowStart = typical.now - 7 * kDay;
    typical.windowEnd = typical.now;
    typical.intensity = 1.0;
    typical.intensityIsMeaningful = false;
    typical.usedNow = 0.35;
    ASSERT_FALSE(WeekCopy::resetKnown(typical));
    auto content = WeekCopy::content(typical, utc());
    EXPECT_EQ(content.headline, "This week's reset is not known yet");
    EXPECT_EQ(content.body, "Connect the usage helper in Settings to see this against your account's real limits.");
    const std::vector<WeekCopy::Stat> typicalStats = {
        {"\u2014", "", "projected vs a typical week", std::nullopt},
        {"0.35", "\u00D7", "of a typical week so far", std::nullopt},
        {"\u2014", "", "of the week elapsed", std::nullopt},
        {"\u2014", "", "until reset (estimated)", std::nullopt},
    };
    EXPECT_EQ(content.stats, typicalStats);
    auto compact = WeekCopy::compact(typical, utc());
    EXPECT_EQ(compact.headline, "Reset not known yet");
    EXPECT_EQ(compact.badge, "No gauge");
    EXPECT_EQ(compact.resetLine, "\u2014 \u00B7 resets \u2014");
    const std::vector<WeekCopy::CompactStat> compactStats = {{"0.35\u00D7", "of typical"}, {"\u2014", "elapsed"}};
    EXPECT_EQ(compact.stats, compactStats);

    // A gauge percentage without a reset: the cap share is known, nothing timed is.
    auto capped = capWeek(0.5);
    capped.windowStart = capped.now - 7 * kDay;
    capped.windowEnd = capped.now;
    content = WeekCopy::content(capped, utc());
    EXPECT_EQ(content.headline, "This week's reset is not known yet");
    EXPECT_EQ(content.body, "Time left and the landing show once Claude Code reports the week's reset.");
    const std::vector<WeekCopy::Stat> capStats = {
        {"50", "%", "of the weekly cap used", std::nullopt},
        {"\u2014", "", "of the week elapsed", std::nullopt},
        {"\u2014", "", "used vs. time elapsed", std::nullopt},
        {"\u2014", "", "vs a typical week", std::nullopt},
        {"\u2014", "", "until reset", std::nullopt},
        {"\u2014", "", "projected by reset", std::nullopt},
    };
    EXPECT_EQ(content.stats, capStats);
    compact = WeekCopy::compact(capped, utc());
    EXPECT_EQ(compact.headline, "Reset not known yet");
    EXPECT_EQ(compact.badge, "No reset");
    EXPECT_EQ(compact.resetLine, "\u2014 \u00B7 resets \u2014");
    EXPECT_EQ(compact.stats[1].value, "\u2014");

    // At the cap without a reset the week has still run out.
    capped.usedNow = 1.0;
    capped.coneLikelyEnd.used = 1.0;
    capped.crossing = capped.now - kDay;
    EXPECT_EQ(WeekCopy::content(capped, utc()).headline, "You ran out Wednesday at 9:00 AM");
    EXPECT_EQ(WeekCopy::compact(capped, utc()).headline, "Ran out Wed 9:00 AM");
    EXPECT_EQ(WeekCopy::compact(capped, utc()).badge, "Over pace");
}

TEST(WeekCopy, TintFollowsStanding) {
    // Landings of 1.2, 1.0 and 0.5 against the cap of 1.0 map to crit, warn and cyan, following
    // the over, close and comfortable standings.
    EXPECT_EQ(WeekCopy::tint(capWeek(1.2)), WeekCopy::Tint::crit);
    EXPECT_EQ(WeekCopy::tint(capWeek(1.0)), WeekCopy::Tint::warn);
    EXPECT_EQ(WeekCopy::tint(capWeek(0.5)), WeekCopy::Tint::cyan);
}

} // namespace
} // namespace brimwell
