/*
 * Checks how the aggregator places a usage window in time and fills in its figures. windowBounds
 * takes a window's start and reset from a gauge reading, then from anchors, then from now alone.
 * rollForward and plausibleReset decide which reset times count and where they land. windowInput
 * combines those bounds with an EventTimeline to give the used share, confidence, projection and
 * forecast inputs. burnShares splits a span's weighted burn by model family. Every test asks at
 * the same fixed now and, apart from the Opus test, uses the all-ones weights and UTC through
 * aggregator() and compute().
 */
#include "UsageEngine/Aggregator.hpp"
#include "UsageEngine/WindowBounds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brimwell;

namespace {

const Date now = Date::since1970(1'800'000'000); // a Friday, 02:40 UTC
const double day = 86400, hour = 3600, week = 604800;
const CategoryWeights unit{1, 1, 1, 1, {}};

Aggregator aggregator() { return Aggregator(unit, platform::TimeZone::utc()); }

UsageEvent event(Date ts, std::int64_t units, ModelClass cls = ModelClass::sonnet,
                 std::optional<EffortLevel> effort = std::nullopt) {
    // The units go into the first of the four counts and the other three are zero; BurnShares
    // fills the second count directly to tell them apart.
    return {ts, "s", "m", cls, effort, units, 0, 0, 0};
}

GaugeReading gauge(Date captured, std::string key, std::optional<double> pct, std::optional<double> resetsAt) {
    return {captured.secondsSince1970(), "statusLine", {{std::move(key), GaugeWindow{pct, resetsAt}}}};
}

// The ceiling kind and the value 1.0 are fixed here, so only the window kind, the time and the
// reset vary between anchors.
Anchor anchorWithReset(WindowKind kind, Date ts, Date resetsAt) {
    return {ts, AnchorSource::syntheticLog, kind, AnchorKind::ceiling, 1.0, resetsAt};
}

Aggregator::WindowCompute compute(WindowKind kind, const std::vector<UsageEvent>& events,
                                  const std::optional<GaugeReading>& g, const std::vector<Anchor>& anchors = {},
                                  SessionCapScale cap = {}) {
    const EventTimeline timeline(events, unit);
    return aggregator().windowInput(kind, timeline, g, anchors, now, timeline.earliest(), cap);
}

} // namespace

// A reset at or before now moves forward in whole steps of L to the first point strictly after
// now. "exactly now" shows that equality counts as past. now - 3L - 10 needs four steps and lands
// on now - 10 + L.
TEST(WindowBounds, RollForward) {
    const double L = 18000;
    struct Case {
        const char* name;
        Date reset;
        Date expected;
    };
    const Case cases[] = {
        {"ahead stays", now + 100, now + 100},
        {"far ahead stays", now + 9 * day, now + 9 * day},
        {"exactly now moves a full length", now, now + L},
        {"just past", now - 90, now - 90 + L},
        {"several lengths back", now - 3 * L - 10, now - 10 + L},
    };
    for (const auto& c : cases) EXPECT_EQ(rollForward(c.reset, now, L), c.expected) << c.name;

    // So far back that reset + L x n loses the grid: still the first grid point after now.
    for (double past : {0.0, -1e15, -1e300}) {
        const Date rolled = rollForward(Date::since1970(past), now, L);
        EXPECT_GT(rolled, now) << past;
        EXPECT_LE(rolled - now, L) << past;
    }
}

// A reset is kept only if it is finite and no later than the report time plus L plus an hour. With
// L = 18000 that limit is now + 21600, and one second more is refused. A reset read in
// milliseconds lands far past it, and a past reset is kept because it is rolled forward. The last
// case shows that a report time after now cannot lift the limit beyond now + L + hour.
TEST(WindowBounds, PlausibleReset) {
    const double L = 18000;
    struct Case {
        const char* name;
        double reset;
        Date reportedAt;
        bool kept;
    };
    const Case cases[] = {
        {"an hour ahead", (now + hour).secondsSince1970(), now, true},
        {"in the past: rolled later", (now - 3 * day).secondsSince1970(), now - 3 * day - hour, true},
        {"a window and an hour after the report", (now + L + hour).secondsSince1970(), now, true},
        {"a second more", (now + L + hour + 1).secondsSince1970(), now, false},
        {"milliseconds", (now + hour).secondsSince1970() * 1000, now, false},
        {"infinite", std::numeric_limits<double>::infinity(), now, false},
        {"not a number", std::nan(""), now, false},
        {"report from the future cannot stretch it", (now + 3 * day).secondsSince1970(), now + 3 * day, false},
    };
    for (const auto& c : cases) EXPECT_EQ(plausibleReset(c.reset, c.reportedAt, now, L).has_value(), c.kept) << c.name;
}

TEST(WindowBounds, FromGaugeThenAnchorsThenNow) {
    const auto weeklyReset = (now + 2 * day).secondsSince1970();
    // A gauge reset of now + 2 days gives a week starting now - 5 days, and the third field is
    // false only when the gauge decided.
    EXPECT_EQ(Aggregator::windowBounds(WindowKind::weeklyAll, gauge(now, "seven_day", 40, weeklyReset), now, {}),
              (Aggregator::Bounds{now - 5 * day, now + 2 * day, false}));

    // Of two anchors the later ts decides, not the later reset; list order does not matter.
    const std::vector<Anchor> anchors{anchorWithReset(WindowKind::weeklyAll, now - 1 * day, now + 1 * day),
                                      anchorWithReset(WindowKind::weeklyAll, now - 2 * day, now + 4 * day),
                                      anchorWithReset(WindowKind::session5h, now, now + hour)};
    // The winning anchor has ts now - day and reset now + day, so the window is the week ending
    // then and counts as estimated.
    const Aggregator::Bounds fromAnchor{now + day - week, now + day, true};
    EXPECT_EQ(Aggregator::windowBounds(WindowKind::weeklyAll, std::nullopt, now, anchors), fromAnchor);
    EXPECT_EQ(Aggregator::windowBounds(WindowKind::weeklyAll, std::nullopt, now, {anchors[1], anchors[0]}), fromAnchor);
    // A gauge window without a reset falls through to the anchors; one with a reset in
    // milliseconds too.
    EXPECT_EQ(Aggregator::windowBounds(WindowKind::weeklyAll, gauge(now, "seven_day", 40, std::nullopt), now, anchors), fromAnchor);
    EXPECT_EQ(Aggregator::windowBounds(WindowKind::weeklyAll, gauge(now, "seven_day", 40, weeklyReset * 1000), now, anchors),
              fromAnchor);
    // No anchor or gauge is of the weeklyOpus kind, so the window is the week ending now with no
    // reset.
    EXPECT_EQ(Aggregator::windowBounds(WindowKind::weeklyOpus, std::nullopt, now, anchors),
              (Aggregator::Bounds{now - week, std::nullopt, true}));
}

// A reset at now + 2 h with the 5 h length puts the start at now - 3 h, so both events are inside.
// The learned cap replaces the gauge scale: 100 / 1000 = 0.1 on top of the gauge's 0.4, and 300 /
// 1000 = 0.3 with no gauge.
TEST(WindowInput, SessionCalibration) {
    const Date reset = now + 2 * hour; // window started 3 h ago
    const std::vector<UsageEvent> events{event(now - 2 * hour, 200), event(now - 30 * 60, 100)};
    const auto reading = gauge(now - hour, "five_hour", 40, reset.secondsSince1970());

    struct Case {
        const char* name;
        std::optional<GaugeReading> gauge;
        SessionCapScale cap;
        double used;
        bool anchored;
    };
    // 0 % and 160 % give the same 1.5 as no gauge but still count as anchored. A capture one
    // second before the start, at reset - 18000 - 1, or one second after now is dropped, and the
    // window is then unanchored.
    const Case cases[] = {
        // 40 % over 200 units before the capture: 0.002 per unit; 100 units since.
        {"gauge scale", reading, {}, 0.4 + 100 * 0.002, true},
        {"learned cap overrides the gauge scale", reading, {1000.0, SessionCapScale::Evidence::held()}, 0.4 + 0.1, true},
        {"no gauge: units", std::nullopt, {}, 1.5, false},
        {"no gauge, learned cap", std::nullopt, {1000.0, SessionCapScale::Evidence::held()}, 0.3, false},
        {"percentage 0: scale 1", gauge(now - hour, "five_hour", 0, reset.secondsSince1970()), {}, 1.5, true},
        {"percentage 160", gauge(now - hour, "five_hour", 160, reset.secondsSince1970()), {}, 1.5, true},
        {"capture before the start", gauge(reset - 18000 - 1, "five_hour", 40, reset.secondsSince1970()),
         {1000.0, SessionCapScale::Evidence::held()}, 0.3, false},
        {"capture after now", gauge(now + 1, "five_hour", 40, reset.secondsSince1970()), {}, 1.5, false},
    };
    for (const auto& c : cases) {
        const auto w = compute(WindowKind::session5h, events, c.gauge, {}, c.cap);
        EXPECT_DOUBLE_EQ(w.state.used, c.used) << c.name;
        EXPECT_EQ(w.state.confidence.anchored, c.anchored) << c.name;
        // An unanchored window must carry exactly Confidence::unknown(), not merely anchored =
        // false.
        if (!c.anchored) {
            EXPECT_EQ(w.state.confidence, Confidence::unknown()) << c.name;
        }
        // Session windows never get a shape, a bottom-up forecast or a weekly norm, whichever case
        // applies.
        EXPECT_EQ(w.shape, std::nullopt);
        EXPECT_EQ(w.bottomUp, std::nullopt);
        EXPECT_EQ(w.norm, WeeklyNorm::empty());
    }
}

// The first two cases fit a rise of 0.1 per 172800 s from 0.01, which would pass 0.25 one second
// after 2.4 × 172800. The third case expects exactly 0.25 there.
TEST(WindowInput, ConfidenceAges) {
    struct Case {
        double age;
        double error;
    };
    const Case cases[] = {{0, 0.01}, {172800, 0.11}, {2.4 * 172800 + 1, 0.25}};
    for (const auto& c : cases) {
        const auto w = compute(WindowKind::weeklyAll, {}, gauge(now - c.age, "seven_day", 10, (now + day).secondsSince1970()));
        EXPECT_TRUE(w.state.confidence.anchored);
        EXPECT_NEAR(w.state.confidence.estimatedError, c.error, 1e-12) << c.age;
        // The age is measured from the gauge's capture time, exactly and without rounding.
        EXPECT_EQ(w.state.confidence.secondsSinceAnchor, c.age);
    }
}

// Forty daily events of 1000 units let the norm use its median basis. The gauge reset at now + 2
// days puts the start at now - 5 days, so 5 of 7 days have passed. The pace against baseline is
// taken straight from the bottom-up intensity.
TEST(WindowInput, WeeklyWithAResetForecastsBottomUp) {
    std::vector<UsageEvent> events;
    for (int d = 1; d <= 40; ++d) events.push_back(event(now - d * day, 1000));
    const auto w = compute(WindowKind::weeklyAll, events, gauge(now, "seven_day", 50, (now + 2 * day).secondsSince1970()));
    ASSERT_TRUE(w.bottomUp);
    EXPECT_EQ(w.shape, std::nullopt);
    EXPECT_EQ(w.composite, std::nullopt);
    EXPECT_EQ(w.shareNow, 0);
    EXPECT_EQ(w.state.paceVsBaseline, w.bottomUp->intensity);
    EXPECT_EQ(w.norm.basis, WeeklyNorm::Basis::median);
    EXPECT_FALSE(w.boundaryEstimated);
    EXPECT_EQ(w.state.windowStart, now - 5 * day);
    EXPECT_NEAR(w.state.elapsedFraction, 5.0 / 7, 1e-12);
}

// With neither gauge nor anchors there is no reset, so there is no bottom-up forecast. The
// projection keeps only the used 1.5 with its timing fields empty, and the norm falls back to the
// current pace.
TEST(WindowInput, WeeklyWithoutAResetIsNotProjected) {
    const std::vector<UsageEvent> events{event(now - day, 1000)};
    const auto w = compute(WindowKind::weeklyAll, events, std::nullopt);
    EXPECT_EQ(w.resetsAt, std::nullopt);
    EXPECT_EQ(w.bottomUp, std::nullopt);
    EXPECT_EQ(w.shape, std::nullopt);
    EXPECT_EQ(w.projection, (Projection{WindowKind::weeklyAll, std::nullopt, std::nullopt, 1.5, false}));
    EXPECT_EQ(w.norm.basis, WeeklyNorm::Basis::currentPace);
    EXPECT_TRUE(w.boundaryEstimated);
}

// Fable counts with Opus here: 100 + 50 units at 1e-4 give 0.015 used, and byFamily has exactly
// those two. The sonnet event is the only one at max effort, so currentEffort being max shows it
// was counted in the effort mix.
TEST(WindowInput, OpusWindowCountsOpusClassOnly) {
    const std::vector<UsageEvent> events{event(now - hour, 100, ModelClass::opus, EffortLevel::low),
                                         event(now - hour, 50, ModelClass::fable),
                                         event(now - hour, 1000, ModelClass::sonnet, EffortLevel::max)};
    CategoryWeights tiny{1e-4, 1e-4, 1e-4, 1e-4, {}};
    const EventTimeline timeline(events, tiny);
    const auto w = Aggregator(tiny, platform::TimeZone::utc())
                       .windowInput(WindowKind::weeklyOpus, timeline, std::nullopt, {}, now, timeline.earliest(), {});
    EXPECT_DOUBLE_EQ(w.state.used, 150 * 1e-4);
    EXPECT_EQ(w.whatIf.byFamily.size(), 2u);
    EXPECT_DOUBLE_EQ(w.whatIf.byFamily.at(ModelClass::opus), 100.0 / 150);
    // The effort mix counts every event.
    EXPECT_EQ(w.whatIf.currentEffort, EffortLevel::max);
    EXPECT_EQ(w.whatIf.familyMultiplier.size(), 5u);
    EXPECT_EQ(w.whatIf.effortMultiplier, CategoryWeights::effortOutputPriors());
}

// Opus has 10 in the second count and sonnet 30 in the first, so the shares are 10 / 40 = 0.25 and
// 30 / 40 = 0.75. The output share of 0.25 is that same 10 of 40. The haiku event stamped exactly
// at now is left out, so the span's end is exclusive.
TEST(WindowInput, BurnShares) {
    const std::vector<UsageEvent> events{
        {now - hour, "s", "m", ModelClass::opus, std::nullopt, 0, 10, 0, 0},
        {now - hour, "s", "m", ModelClass::sonnet, std::nullopt, 30, 0, 0, 0},
        {now, "s", "m", ModelClass::haiku, std::nullopt, 999, 0, 0, 0},
    };
    const EventTimeline timeline(events, unit);
    const auto shares = Aggregator::burnShares(timeline, now - hour, now, OpusOnly::no);
    EXPECT_EQ(shares.byFamily, (std::map<ModelClass, double>{{ModelClass::opus, 0.25}, {ModelClass::sonnet, 0.75}}));
    EXPECT_DOUBLE_EQ(shares.output, 0.25);
    // With OpusOnly::yes the sonnet burn is dropped and Opus alone makes up the whole share of
    // 1.0.
    const auto opus = Aggregator::burnShares(timeline, now - hour, now, OpusOnly::yes);
    EXPECT_EQ(opus.byFamily, (std::map<ModelClass, double>{{ModelClass::opus, 1.0}}));
    // The last ten seconds before now hold no events, which gives an empty map rather than zero
    // shares.
    EXPECT_TRUE(Aggregator::burnShares(timeline, now - 10, now, OpusOnly::no).byFamily.empty());
}
