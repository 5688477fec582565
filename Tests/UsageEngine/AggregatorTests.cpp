#include "UsageEngine/Aggregator.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace brimwell;

namespace {

const Date now = Date::since1970(1'800'000'000);
const double day = 86400, hour = 3600, week = 604800;

Aggregator aggregator() { return Aggregator(CategoryWeights::priors(1e-7), platform::TimeZone::utc()); }

UsageEvent event(Date ts, ModelClass cls = ModelClass::opus, std::string session = "s") {
    return {ts, std::move(session), "m", cls, EffortLevel::high, 1000, 500, 2000, 10000};
}

GaugeReading reading(Date captured, std::map<std::string, GaugeWindow> windows) {
    return {captured.secondsSince1970(), "statusLine", std::move(windows)};
}

std::vector<WindowKind> kinds(const UsageSnapshot& s) {
    std::vector<WindowKind> out;
    for (const auto& m : s.meters) out.push_back(m.kind);
    return out;
}

// Three weeks of steady use, a session a day, ending 2 hours before now.
std::vector<UsageEvent> history() {
    std::vector<UsageEvent> events;
    for (int d = 21; d >= 0; --d)
        for (int turn = 0; turn < 30; ++turn)
            events.push_back(event(now - d * day - 2 * hour - turn * 120, turn % 3 ? ModelClass::opus : ModelClass::sonnet,
                                   "session" + std::to_string(d)));
    return events;
}

} // namespace

TEST(Aggregator, EmptyHistory) {
    const auto s = aggregator().snapshot(std::vector<UsageEvent>{}, {}, std::nullopt, now, IngestProgress::idle(), std::nullopt);
    EXPECT_EQ(s.generatedAt, now);
    EXPECT_EQ(kinds(s), (std::vector<WindowKind>{WindowKind::session5h, WindowKind::weeklyAll, WindowKind::weeklyOpus}));
    for (const auto& m : s.meters) EXPECT_EQ(m.resetsAt, std::nullopt);
    for (const auto& p : s.projections) {
        EXPECT_EQ(p.endFraction, 0);
        EXPECT_FALSE(p.willBreachBeforeReset);
    }
    EXPECT_EQ(s.binding, WindowKind::session5h);
    EXPECT_EQ(s.verdict, (Verdict{"On track", Consequence::fine, Severity::green,
                                  "Projected to reach about 0% by reset \u2014 with headroom."}));
    EXPECT_EQ(s.sessionCapInLogUnits, std::nullopt);
    EXPECT_TRUE(s.weekSessions.empty());
    EXPECT_TRUE(s.calendar.empty());
    EXPECT_TRUE(s.models.byClass.empty());
    EXPECT_EQ(s.recommendation, std::nullopt);
    EXPECT_EQ(s.ingest, IngestProgress::idle());
    ASSERT_TRUE(s.weekSeries);
    EXPECT_EQ(s.weekSeries->scale, SeriesScale::typicalWeeks);
    EXPECT_EQ(s.weekSeries->whatIf, std::nullopt);
}

TEST(Aggregator, GaugeWindowsDecideTheMeters) {
    struct Case {
        const char* name;
        std::map<std::string, GaugeWindow> windows;
        std::vector<WindowKind> meters;
        bool series;
    };
    const Case cases[] = {
        {"no windows", {}, {}, false},
        {"five hour only", {{"five_hour", {30.0, std::nullopt}}}, {WindowKind::session5h}, false},
        {"opus without percentage", {{"seven_day_opus", {std::nullopt, std::nullopt}}, {"seven_day", {20.0, std::nullopt}}},
         {WindowKind::weeklyAll, WindowKind::weeklyOpus}, true},
    };
    for (const auto& c : cases) {
        const auto s = aggregator().snapshot(history(), {}, reading(now - 60, c.windows), now, IngestProgress::idle(), std::nullopt);
        EXPECT_EQ(kinds(s), c.meters) << c.name;
        EXPECT_EQ(s.weekSeries.has_value(), c.series) << c.name;
        EXPECT_EQ(s.projections.size(), c.meters.size()) << c.name;
    }
    const auto none = aggregator().snapshot(history(), {}, reading(now - 60, {}), now, IngestProgress::idle(), std::nullopt);
    EXPECT_EQ(none.binding, WindowKind::weeklyAll);
    EXPECT_EQ(none.verdict.subtext, "Nothing projected to run out before reset.");
    EXPECT_EQ(none.bindingProjection, (Projection{WindowKind::weeklyAll, std::nullopt, std::nullopt, 0, false}));
    EXPECT_EQ(none.recommendation, std::nullopt);
}

TEST(Aggregator, NoGaugeUsesAnchorsAndPriors) {
    const auto events = history();
    const std::vector<Anchor> anchors{
        {now - 3 * day, AnchorSource::syntheticLog, WindowKind::weeklyAll, AnchorKind::ceiling, 1.0, now + 4 * day - hour},
        {now - 1 * day, AnchorSource::syntheticLog, WindowKind::weeklyAll, AnchorKind::ceiling, 1.0, now + 2 * day},
    };
    const auto s = aggregator().snapshot(events, {anchors[1], anchors[0]}, std::nullopt, now, IngestProgress::idle(), 5e6);
    EXPECT_EQ(s.sessionCapInLogUnits, 5e6);
    ASSERT_TRUE(s.weekSeries);
    EXPECT_EQ(s.weekSeries->windowStart, now + 2 * day - week);
    EXPECT_TRUE(s.weekSeries->boundaryEstimated);
    EXPECT_EQ(s.weekSeries->scale, SeriesScale::typicalWeeks);
    EXPECT_EQ(s.weekSeries->limitLevel, std::nullopt);
    // Week blocks: those ending at or after the week start.
    for (const auto& b : s.weekSessions) EXPECT_GE(b.end, now + 2 * day - week);
    EXPECT_FALSE(s.weekSessions.empty());
    // Held cap scales the blocks: a block's fraction is its log units / cap.
    EXPECT_LT(s.weekSessions.back().usedFraction, 1e-3);
    EXPECT_EQ(s.calendar.size(), 22u);
    EXPECT_FALSE(s.live.isLive()); // the last turn is two hours old
    EXPECT_EQ(s.live.turns, 0);
}

TEST(Aggregator, AnchoredWeek) {
    const auto events = history();
    const auto g = reading(now - 60, {{"five_hour", {45.0, (now + 3 * hour).secondsSince1970()}},
                                       {"seven_day", {70.0, (now + 2 * day).secondsSince1970()}},
                                       {"seven_day_opus", {60.0, (now + 2 * day).secondsSince1970()}}});
    const auto s = aggregator().snapshot(events, {}, g, now, IngestProgress::idle(), std::nullopt);
    ASSERT_EQ(s.meters.size(), 3u);
    for (const auto& m : s.meters) EXPECT_TRUE(m.confidence.anchored) << rawValue(m.kind);
    EXPECT_NEAR(s.meters[1].used, 0.7, 1e-12); // nothing burned since the capture
    ASSERT_TRUE(s.weekSeries);
    EXPECT_EQ(s.weekSeries->scale, SeriesScale::capFraction);
    EXPECT_EQ(s.weekSeries->limitLevel, 1.0);
    EXPECT_EQ(s.weekSeries->windowStart, now - 5 * day);
    EXPECT_FALSE(s.weekSeries->forecastLikely.empty());
    EXPECT_EQ(s.weekSeries->forecastLikely.back().t, now + 2 * day);
    EXPECT_TRUE(s.weekSeries->whatIf);
    // The live estimate: 45 % of the session over the units since the capture window's start.
    ASSERT_TRUE(s.sessionCapInLogUnits);
    EXPECT_GT(*s.sessionCapInLogUnits, 0);
    // The binding projection and verdict speak of the same window.
    EXPECT_EQ(s.bindingProjection.window, s.binding);
    EXPECT_EQ(s.verdict, BindingResolver::verdict(s.binding, [&] {
                  std::vector<BindingResolver::Input> in;
                  for (std::size_t i = 0; i < s.meters.size(); ++i) in.push_back({s.meters[i], s.projections[i]});
                  return in;
              }(), now));
}

TEST(Aggregator, ResetInMillisecondsIsIgnoredNotFatal) {
    // A reset written in milliseconds once stretched every curve to the year 58000.
    const auto events = history();
    const auto g = reading(now - 60, {{"five_hour", {45.0, (now + 3 * hour).secondsSince1970() * 1000}},
                                       {"seven_day", {70.0, (now + 2 * day).secondsSince1970() * 1000}}});
    const auto s = aggregator().snapshot(events, {}, g, now, IngestProgress::idle(), std::nullopt);
    ASSERT_EQ(s.meters.size(), 2u);
    EXPECT_EQ(s.meters[1].resetsAt, std::nullopt);
    EXPECT_TRUE(s.meters[1].confidence.anchored); // the percentage still counts
    ASSERT_TRUE(s.weekSeries);
    EXPECT_EQ(s.weekSeries->windowEnd, now);
    EXPECT_LE(s.weekSeries->actual.size(), 170u);
    EXPECT_TRUE(s.weekSeries->forecastLikely.empty());
}

TEST(Aggregator, WeekStart) {
    struct Case {
        const char* name;
        double resetFromNow;
        Date start;
    };
    const Case cases[] = {
        {"reset in 2 days", 2 * day, now - 5 * day},
        {"reset exactly now", 0, now},
        {"reset a day ago", -day, now - day},
        // More than a week and an hour after its capture: not a weekly reset; no anchor
        // either, so the week is the seven days before now.
        {"reset 9 days ahead is not believed", 9 * day, now - week},
    };
    for (const auto& c : cases) {
        const auto g = reading(now - 60, {{"seven_day", {10.0, (now + c.resetFromNow).secondsSince1970()}}});
        const auto s = aggregator().snapshot(history(), {}, g, now, IngestProgress::idle(), std::nullopt);
        ASSERT_TRUE(s.weekSeries) << c.name;
        EXPECT_EQ(s.weekSeries->windowStart, c.start) << c.name;
    }
}

TEST(Aggregator, BlockScales) {
    const Date start = now - 10 * hour;
    const SessionBlock block{start, start + 18000, 2000, {{ModelClass::opus, 2000}}, false};
    const std::vector<UsageEvent> events{{start, "s", "m", ModelClass::opus, std::nullopt, 2000, 0, 0, 0}};
    const CategoryWeights unit{1, 1, 1, 1, {}};
    const EventTimeline timeline(events, unit);
    const SessionCapScale cap{10000.0, SessionCapScale::Evidence::held()};
    const SessionCapScale none{};
    auto percentageAt = [&](Date ts, std::optional<double> fraction) {
        return Anchor{ts, AnchorSource::statusLine, WindowKind::session5h, AnchorKind::percentage, fraction, std::nullopt};
    };
    struct Case {
        const char* name;
        std::vector<Anchor> anchors;
        SessionCapScale cap;
        double scale;
    };
    const Case cases[] = {
        {"own percentage anchor", {percentageAt(start + 60, 0.4)}, cap, 0.0002},
        {"no anchor: learned cap", {}, cap, 0.0001},
        {"no anchor, no cap", {}, none, 1},
        {"anchor at the start is not its own", {percentageAt(start, 0.4)}, cap, 0.0001},
        {"anchor at the end is", {percentageAt(start + 18000, 0.4)}, cap, 0.0002},
        {"a percentage without a fraction", {percentageAt(start + 60, std::nullopt)}, cap, 0.0001},
        {"ratio of exactly 1 takes the cap", {percentageAt(start + 60, 2000)}, cap, 0.0001},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Aggregator::blockScale(block, c.anchors, timeline, c.cap), c.scale) << c.name;

    const auto halved = Aggregator::scaled(block, 0.5);
    EXPECT_EQ(halved, (SessionBlock{start, start + 18000, 1000, {{ModelClass::opus, 1000}}, false}));
}

TEST(Aggregator, WeekBlocksEndingAtTheWeekStart) {
    const auto g = reading(now - 60, {{"seven_day", {10.0, (now + 2 * day).secondsSince1970()}}});
    const Date start = now - 5 * day;
    for (double offset : {0.0, 1.0}) {
        const auto s = aggregator().snapshot({event(start - 18000 - offset)}, {}, g, now, IngestProgress::idle(), std::nullopt);
        EXPECT_EQ(s.weekSessions.size(), offset == 0 ? 1u : 0u) << offset;
        ASSERT_TRUE(s.weekSeries);
        EXPECT_EQ(s.weekSeries->sessions.size(), s.weekSessions.size());
    }
}

namespace {

// A steady daily user: every day from 09:00 to 18:00 New York time, six equal turns an hour.
// The weekly window opens on a Monday at 09:00 with the day's first turn; the status line
// reports the true share at every pass, where the true share is the week's own use against a
// week that ends at `weekTarget` of the cap (never above 100 %, as the real one).
struct SteadyWeek {
    enum class History { firstWeek, afterTenIdleWeeks, eightWeeks };

    static platform::TimeZone zone() { return *platform::TimeZone::named("America/New_York"); }
    static Date start() { return *zone().date(2026, 5, 4, 9, 0, 0); }
    static Date reset() { return start() + week; }

    // Every turn of the rhythm from `from` (a 09:00) until `until`, exclusive.
    static void turns(std::vector<UsageEvent>& out, Date from, Date until, ModelClass model = ModelClass::sonnet) {
        for (Date d = from; d < until; d = d + day)
            for (int turn = 0; turn < 54 && d + turn * 600.0 < until; ++turn)
                out.push_back(event(d + turn * 600.0, model, "s"));
    }

    static std::vector<UsageEvent> events(History history, Date from, Date until) {
        std::vector<UsageEvent> out;
        if (history == History::eightWeeks) turns(out, start() - 8 * week, start());
        if (history == History::afterTenIdleWeeks) turns(out, start() - 14 * week, start() - 10 * week);
        turns(out, from, until);
        return out;
    }

    // The snapshot at `now` of a week whose turns went on until `lastTurns` (now by default).
    static UsageSnapshot snapshot(History history, double weekTarget, Date now, std::optional<Date> lastTurns = {}) {
        return snapshotOf(history, weekTarget, now, start(), start(), lastTurns.value_or(now));
    }

    // What the logs hold of a week whose first local turn came at `firstLocal` (a 09:00 after
    // the window's start). Before it the user spent nothing, or worked as steadily elsewhere.
    enum class Before { nothing, usedElsewhere };
    static UsageSnapshot lateSnapshot(History history, double weekTarget, Date now, Date firstLocal, Before before) {
        return snapshotOf(history, weekTarget, now, before == Before::nothing ? firstLocal : start(), firstLocal, now);
    }

    // The status line's share counts the week's turns from `firstUse`; the logs hold those
    // from `firstLocal`.
    static UsageSnapshot snapshotOf(History history, double weekTarget, Date now, Date firstUse, Date firstLocal,
                                    Date until) {
        std::vector<UsageEvent> soFar, whole;
        turns(soFar, firstUse, until);
        turns(whole, firstUse, reset());
        const double share = weekTarget * static_cast<double>(soFar.size()) / static_cast<double>(whole.size());
        const auto gauge = reading(now, {{"seven_day", {std::min(share, 1.0) * 100, reset().secondsSince1970()}}});
        return Aggregator(CategoryWeights::priors(1e-7), zone())
            .snapshot(events(history, firstLocal, until), {}, gauge, now, IngestProgress::idle(), std::nullopt);
    }

    static const Projection& weekly(const UsageSnapshot& s) {
        for (const auto& p : s.projections)
            if (p.window == WindowKind::weeklyAll) return p;
        throw std::logic_error("no weekly projection");
    }
};

} // namespace

// Where the weekday profile knows nothing of the rest of the week (a first week, whose days
// ahead it never saw; a return after ten idle weeks, whose typical week holds nothing) the
// forecast follows the week's own pace. Asked from the second to the sixth day, at the first
// turn, mid-day and after the last turn, it lands within a quarter of where the week really
// lands; a week heading over is said to run out from the third day on, one heading for 70 %
// never. A week the status line shows spent lands where it stands.
TEST(Aggregator, AWeekTheProfileCannotSpeakForFollowsItsOwnPace) {
    using History = SteadyWeek::History;
    for (const History history : {History::firstWeek, History::afterTenIdleWeeks})
        for (const double target : {0.7, 1.3})
            for (int d = 2; d <= 6; ++d)
                for (const double hours : {0.0, 4.5, 9.0}) {
                    const Date now = SteadyWeek::start() + d * day + hours * hour;
                    const auto s = SteadyWeek::snapshot(history, target, now);
                    const std::string name = std::string(history == History::firstWeek ? "first week" : "return") +
                                             " to " + std::to_string(target) + ", day " + std::to_string(d) + " +" +
                                             std::to_string(hours) + "h";
                    const Projection& p = SteadyWeek::weekly(s);
                    ASSERT_TRUE(s.weekSeries) << name;
                    EXPECT_NEAR(p.endFraction, s.weekSeries->projectedLanding(), 1e-12) << name;
                    const bool spent = s.meters.front().used >= 1;
                    if (spent) {
                        EXPECT_EQ(p.endFraction, s.meters.front().used) << name;
                    } else {
                        EXPECT_NEAR(p.endFraction, target, 0.25 * target) << name;
                    }
                    if (target > 1 && d >= 3) {
                        EXPECT_TRUE(p.willBreachBeforeReset) << name;
                        EXPECT_NE(s.verdict.consequence, Consequence::fine) << name;
                        EXPECT_EQ(s.verdict.severity, Severity::red) << name;
                    }
                    if (target < 1) {
                        EXPECT_FALSE(p.willBreachBeforeReset) << name;
                        EXPECT_EQ(s.verdict.consequence, Consequence::fine) << name;
                    }
                }
}

// The Opus window of a user who only now takes up Opus: eight weeks of Sonnet behind, this
// week all Opus at a pace that spends the Opus cap 1.3 times over. The Opus profile holds
// nothing, so the window follows its own pace and is said to run dry, from the third day on.
TEST(Aggregator, AFirstWeekOfOpusFollowsItsOwnPace) {
    for (int d = 3; d <= 5; ++d) {
        const Date now = SteadyWeek::start() + d * day + 4.5 * hour;
        std::vector<UsageEvent> events;
        SteadyWeek::turns(events, SteadyWeek::start() - 8 * week, SteadyWeek::start());
        const auto before = events.size();
        SteadyWeek::turns(events, SteadyWeek::start(), now, ModelClass::opus);
        const double share = 1.3 * static_cast<double>(events.size() - before) / (7 * 54);
        const auto gauge = reading(now, {{"seven_day", {40.0, SteadyWeek::reset().secondsSince1970()}},
                                         {"seven_day_opus", {share * 100, SteadyWeek::reset().secondsSince1970()}}});
        const auto s = Aggregator(CategoryWeights::priors(1e-7), SteadyWeek::zone())
                           .snapshot(events, {}, gauge, now, IngestProgress::idle(), std::nullopt);
        ASSERT_EQ(kinds(s), (std::vector<WindowKind>{WindowKind::weeklyAll, WindowKind::weeklyOpus})) << d;
        const Projection& opus = s.projections[1];
        EXPECT_NEAR(opus.endFraction, 1.3, 0.25 * 1.3) << d;
        EXPECT_TRUE(opus.willBreachBeforeReset) << d;
        EXPECT_EQ(s.binding, WindowKind::weeklyOpus) << d;
        EXPECT_EQ(s.verdict.consequence, Consequence::downgradeToSonnet) << d;
    }
}

// With eight earlier weeks of the same rhythm the profile speaks for every day ahead: the
// forecast lands exactly where the week does and runs out when it does (Saturday 12:27:42,
// where 288 of the week's turns are 0.990 of the cap and 294 are 1.011), as it always has.
TEST(Aggregator, AWeekWithALearnedRhythmFollowsTheProfile) {
    const Date saturdayNoon = SteadyWeek::start() + 5 * day + 3 * hour;
    const double perTurn = 1.3 / (7 * 54);
    const Date runsOut = saturdayNoon + (1 - 288 * perTurn) / (6 * perTurn) * hour;
    for (const double target : {0.7, 1.3})
        for (int d = 2; d <= 5; ++d)
            for (const double hours : {0.0, 4.5}) {
                const Date now = SteadyWeek::start() + d * day + hours * hour;
                if (now >= saturdayNoon) continue; // spent for the heavier week
                const auto s = SteadyWeek::snapshot(SteadyWeek::History::eightWeeks, target, now);
                const std::string name = std::to_string(target) + ", day " + std::to_string(d) + " +" +
                                         std::to_string(hours) + "h";
                const Projection& p = SteadyWeek::weekly(s);
                EXPECT_NEAR(p.endFraction, target, 1e-9) << name;
                EXPECT_EQ(p.willBreachBeforeReset, target > 1) << name;
                if (target > 1) {
                    ASSERT_TRUE(p.likelyEmpty) << name;
                    EXPECT_NEAR(*p.likelyEmpty - runsOut, 0, 1) << name;
                }
                ASSERT_TRUE(s.weekSeries) << name;
                EXPECT_TRUE(s.weekSeries->intensityIsMeaningful) << name;
                // Each earlier week was this one: the week runs at 1.00 of a typical one.
                EXPECT_NEAR(s.weekSeries->intensity, 1.0, 1e-9) << name;
            }
}

// A week the status line shows at 100 % is locked out until its reset: its forecast stays at
// the share used from now to the reset, whatever the pace that took it there, in the
// projection and in every curve of the chart. It still runs out, at the turn that reached the
// cap. Here four days at 1.75 times a steady week's pace spend the cap by Thursday's last
// turn; it is Friday 13:30, 61 % of the week gone.
TEST(Aggregator, ASpentWeekLandsWhereItStands) {
    using History = SteadyWeek::History;
    const Date lastTurn = SteadyWeek::start() + 3 * day + 8 * hour + 50 * 60;
    const Date now = SteadyWeek::start() + 4 * day + 4.5 * hour;
    for (const History history : {History::firstWeek, History::afterTenIdleWeeks, History::eightWeeks}) {
        const auto s = SteadyWeek::snapshot(history, 1.75, now, SteadyWeek::start() + 4 * day);
        const Projection& p = SteadyWeek::weekly(s);
        ASSERT_NEAR(s.meters.front().used, 1.0, 1e-12);
        EXPECT_NEAR(p.endFraction, 1.0, 1e-12);
        EXPECT_TRUE(p.willBreachBeforeReset);
        EXPECT_EQ(p.likelyEmpty, now);
        EXPECT_EQ(s.verdict.consequence, Consequence::lockout);
        ASSERT_TRUE(s.weekSeries);
        const WeekSeries& w = *s.weekSeries;
        EXPECT_NEAR(w.projectedLanding(), 1.0, 1e-12);
        EXPECT_NEAR(w.coneFastEnd.used, 1.0, 1e-12);
        for (const auto* curve : {&w.forecastLikely, &w.forecastHigh, &w.forecastLow}) {
            ASSERT_FALSE(curve->empty());
            EXPECT_EQ(curve->back().t, SteadyWeek::reset());
            for (const auto& point : *curve) EXPECT_NEAR(point.used, 1.0, 1e-12);
        }
        EXPECT_EQ(w.crossing, lastTurn);
    }
}

// The same holds for the 5-hour window, projected from its burn rate: at 100 % it lands at
// 100 %, not where the rate that took it there would carry it by the reset.
// Spent three hours in, or ten minutes in (too early for its pace to say anything, but the
// reading says it all): the session is reached, not "On track".
TEST(Aggregator, ASpentSessionLandsWhereItStands) {
    for (const double resetIn : {2 * hour, 4 * hour + 50 * 60}) {
        const auto g = reading(now - 60, {{"five_hour", {100.0, (now + resetIn).secondsSince1970()}},
                                           {"seven_day", {40.0, (now + 2 * day).secondsSince1970()}}});
        const auto s = aggregator().snapshot(history(), {}, g, now, IngestProgress::idle(), std::nullopt);
        ASSERT_EQ(kinds(s), (std::vector<WindowKind>{WindowKind::session5h, WindowKind::weeklyAll})) << resetIn;
        EXPECT_NEAR(s.meters[0].used, 1.0, 1e-12) << resetIn;
        EXPECT_NEAR(s.projections[0].endFraction, 1.0, 1e-12) << resetIn;
        EXPECT_TRUE(s.projections[0].willBreachBeforeReset) << resetIn;
        EXPECT_EQ(s.binding, WindowKind::session5h) << resetIn;
        EXPECT_EQ(s.verdict.headline, "Session limit reached") << resetIn;
    }
}

// On the first day of such a week the pace so far is a few turns: counted against less than a
// day it would lock the user out within hours of a first turn, and the next hour would prove
// it wrong. It is counted against a day at least, so a week heading for 70 % raises no alarm
// from its first turn on; by the day's last turn a week heading over is seen to run out.
TEST(Aggregator, TheFirstDayOfAWeekTheProfileCannotSpeakForRaisesNoAlarmOnAFewTurns) {
    using History = SteadyWeek::History;
    for (const History history : {History::firstWeek, History::afterTenIdleWeeks}) {
        const std::string who = history == History::firstWeek ? "first week" : "return";
        for (const double hours : {0.05, 1.0, 4.5, 9.0}) {
            const auto s = SteadyWeek::snapshot(history, 0.7, SteadyWeek::start() + hours * hour);
            const Projection& p = SteadyWeek::weekly(s);
            EXPECT_FALSE(p.willBreachBeforeReset) << who << " +" << hours << "h";
            EXPECT_EQ(s.verdict.consequence, Consequence::fine) << who << " +" << hours << "h";
            EXPECT_LT(p.endFraction, 0.7 * 1.25) << who << " +" << hours << "h";
        }
        const auto heavy = SteadyWeek::snapshot(history, 1.3, SteadyWeek::start() + 9 * hour);
        EXPECT_NEAR(SteadyWeek::weekly(heavy).endFraction, 1.3, 0.25 * 1.3) << who;
        EXPECT_TRUE(SteadyWeek::weekly(heavy).willBreachBeforeReset) << who;
    }
}

// A week whose first local turn came a day or two after the window began: the week was opened
// by use elsewhere, or by a turn the logs no longer hold. Where nothing was used before that
// turn, the hours before it saw no use and are no part of the pace: from the second day of use
// on the week lands within a quarter of where it really lands, a week heading over runs out,
// one heading for 70 % never; on the first day of use a week heading for 70 % raises no alarm.
// Where the user worked as steadily elsewhere before it, the pace counted from the first local
// turn is only faster than the true one, so the forecast never lands under the truth.
TEST(Aggregator, AWeekWhoseFirstLocalTurnCameLateIsPacedFromThatTurn) {
    using History = SteadyWeek::History;
    using Before = SteadyWeek::Before;
    for (const History history : {History::firstWeek, History::afterTenIdleWeeks})
        for (const int late : {1, 2})
            for (const double target : {0.7, 1.3})
                for (int d = late; d <= 6; ++d)
                    for (const double hours : {0.0, 4.5, 9.0}) {
                        const Date firstLocal = SteadyWeek::start() + late * day;
                        const Date now = SteadyWeek::start() + d * day + hours * hour;
                        if (now == firstLocal) continue; // nothing used yet
                        const std::string name =
                            std::string(history == History::firstWeek ? "first week" : "return") + " from day " +
                            std::to_string(late) + " to " + std::to_string(target) + ", day " + std::to_string(d) +
                            " +" + std::to_string(hours) + "h";
                        const auto s = SteadyWeek::lateSnapshot(history, target, now, firstLocal, Before::nothing);
                        const Projection& p = SteadyWeek::weekly(s);
                        if (target < 1) {
                            EXPECT_FALSE(p.willBreachBeforeReset) << name;
                            EXPECT_EQ(s.verdict.consequence, Consequence::fine) << name;
                        }
                        if (d > late) {
                            if (s.meters.front().used >= 1) {
                                EXPECT_EQ(p.endFraction, s.meters.front().used) << name;
                            } else {
                                EXPECT_NEAR(p.endFraction, target, 0.25 * target) << name;
                            }
                            if (target > 1) {
                                EXPECT_TRUE(p.willBreachBeforeReset) << name;
                                EXPECT_EQ(s.verdict.severity, Severity::red) << name;
                            }
                        }

                        const auto elsewhere =
                            SteadyWeek::lateSnapshot(history, target, now, firstLocal, Before::usedElsewhere);
                        const double truth = elsewhere.meters.front().used >= 1 ? 1.0 : target;
                        EXPECT_GE(SteadyWeek::weekly(elsewhere).endFraction, truth - 1e-9)
                            << name << ", used elsewhere before";
                    }
}

namespace {

// A steady user's week so far: six turns an hour from 09:00 to 18:00 UTC, every day for three
// weeks up to the last turn, `tokens` times the usual turn.
std::vector<UsageEvent> steadyDays(Date until, ModelClass cls, double tokens) {
    std::vector<UsageEvent> events;
    const Date firstDay = Date::since1970(std::floor(until.secondsSince1970() / day) * day) - 21 * day;
    for (Date t = firstDay + 9 * hour; t <= until; t = t + 600) {
        const double hourOfDay = std::fmod(t.secondsSince1970(), day) / hour;
        if (hourOfDay < 9 || hourOfDay >= 18) continue;
        auto e = event(t, cls, "session" + std::to_string(static_cast<long long>(t.secondsSince1970() / day)));
        e.input = static_cast<std::int64_t>(e.input * tokens);
        e.output = static_cast<std::int64_t>(e.output * tokens);
        events.push_back(e);
    }
    return events;
}

} // namespace

// Before the first status-line reading every figure is the raw log measure, a share of no
// limit: advice priced on it would send a user who follows it up a model, or down one, on a
// week nobody measured. Once the status line reads every window, the advice is back.
TEST(Aggregator, NoAdviceIsPricedOnAWindowWhoseLimitOrResetIsNotKnown) {
    const Date at = Date::since1970(std::floor(now.secondsSince1970() / day) * day) + 14 * hour + 5 * 60;
    // A reading of every window taken `ago` before now; the session window read then resets an
    // hour and a half after it.
    const auto all = [&](double session, double week, std::optional<Date> weekReset, TimeInterval ago = 60) {
        const auto reset = weekReset ? std::optional(weekReset->secondsSince1970()) : std::nullopt;
        return reading(at - ago, {{"five_hour", {session, (at - ago + 1.5 * hour).secondsSince1970()}},
                                  {"seven_day", {week, reset}},
                                  {"seven_day_opus", {week, reset}}});
    };
    struct Case {
        const char* name;
        double tokens;
        std::optional<GaugeReading> gauge;
        std::optional<double> heldSessionCap;
        std::optional<Recommendation::Kind> expected;
    };
    const Case cases[] = {
        {"light week, no reading", 1, std::nullopt, std::nullopt, std::nullopt},
        {"light week, a learned session cap only", 1, std::nullopt, 5, std::nullopt},
        {"light week, every window read", 1, all(5, 20, at + 3 * day), std::nullopt, Recommendation::Kind::spendMore},
        {"light week, the week's reset not read", 1, all(5, 20, std::nullopt), std::nullopt, std::nullopt},
        // The week is read, the session last read before it began: the tip would say it stays
        // inside on a figure that is a share of nothing, unless the learned cap scales it.
        {"light week, the session read before it began", 1, all(5, 20, at + 3 * day, 6 * hour), std::nullopt,
         std::nullopt},
        {"light week, the session read before it began, a learned cap", 1, all(5, 20, at + 3 * day, 6 * hour), 0.5,
         Recommendation::Kind::spendMore},
        // The session read last began before this one: its figure is the raw log measure.
        {"heavy session, read before it began", 150, all(5, 20, at + 3 * day, 6 * hour), std::nullopt, std::nullopt},
        {"heavy session, read", 40, all(80, 20, at + 3 * day), std::nullopt, Recommendation::Kind::easeOff},
    };
    for (const auto& c : cases) {
        const auto s = aggregator().snapshot(steadyDays(at, ModelClass::opus, c.tokens), {}, c.gauge, at,
                                             IngestProgress::idle(), c.heldSessionCap);
        ASSERT_TRUE(s.live.settledClass(LiveModel::consensus)) << c.name;
        EXPECT_EQ(s.recommendation ? std::optional(s.recommendation->kind) : std::nullopt, c.expected)
            << c.name << ": " << (s.recommendation ? s.recommendation->title : "none");
    }
}
