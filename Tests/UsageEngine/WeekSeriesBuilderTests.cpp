/*
 * Exercises Aggregator::buildWeekSeries, which turns a weekly window's state, the event timeline,
 * session blocks and anchors into the week chart's series. Each case builds a weekly WindowCompute
 * with the `weekly` helper, adjusts the fields under test, and calls `build`, which wraps the
 * events in an EventTimeline and passes the fixed `now`. The cases cover the stepped actual curve,
 * the choice between cap-fraction and typical-week scales, the linear fallback cone, bottom-up and
 * composite forecasts, the cap crossing time and per-session bars.
 */
#include "UsageEngine/Aggregator.hpp"

#include <gtest/gtest.h>

using namespace brimwell;

namespace {

// A fixed instant, so every expected time below is an exact offset from it.
const Date now = Date::since1970(1'800'000'000);
const double hour = 3600, day = 86400;
// All four numeric weights are 1, so the expected curve values below are plain sums of event
// units, e.g. 1 + 10 + 100 = 111.
const CategoryWeights unit{1, 1, 1, 1, {}};

Aggregator aggregator() { return Aggregator(unit, platform::TimeZone::utc()); }

// The units go into a single count field, with the other three counts left at zero.
UsageEvent event(Date ts, std::int64_t units, ModelClass cls = ModelClass::sonnet) {
    return {ts, "s", "m", cls, std::nullopt, units, 0, 0, 0};
}

// Sets the window bounds both on the state and on the compute itself. The projection has no
// crossing and reports `used` as its end value, and the what-if shares are fixed so the share
// checks have known inputs.
Aggregator::WindowCompute weekly(Date start, std::optional<Date> resetsAt, double used, bool anchored) {
    Aggregator::WindowCompute w;
    w.state.kind = WindowKind::weeklyAll;
    w.state.used = used;
    w.state.windowStart = start;
    w.state.resetsAt = resetsAt;
    // Anchored windows get a tight known confidence. The others get unknown, which is what lets a
    // norm or bottom-up typical total rescale the series.
    w.state.confidence = anchored ? Confidence{true, 0.0, 0.01} : Confidence::unknown();
    w.projection = {WindowKind::weeklyAll, std::nullopt, std::nullopt, used, false};
    w.windowStart = start;
    w.resetsAt = resetsAt;
    w.whatIf.byFamily = {{ModelClass::opus, 0.25}, {ModelClass::fable, 0.25}, {ModelClass::haiku, 0.5}};
    w.whatIf.outputShare = 0.3;
    return w;
}

// The optional parameters default to no blocks, no anchors, an empty cap scale and no session
// window. Most tests pass only events and the weekly window.
std::optional<WeekSeries> build(const std::vector<UsageEvent>& events, const Aggregator::WindowCompute& w,
                                 const std::vector<SessionBlock>& blocks = {}, const std::vector<Anchor>& anchors = {},
                                 const SessionCapScale& cap = {},
                                 const std::optional<Aggregator::WindowCompute>& session = std::nullopt) {
    const EventTimeline timeline(events, unit);
    return aggregator().buildWeekSeries(timeline, anchors, now, blocks, cap, session, w);
}

} // namespace

TEST(WeekSeriesBuilder, AbsentWithoutAWeeklyWindow) {
    const EventTimeline timeline(std::vector<UsageEvent>{}, unit);
    // Without a weekly window there is no series at all, not an empty one.
    EXPECT_EQ(aggregator().buildWeekSeries(timeline, {}, now, {}, {}, std::nullopt, std::nullopt), std::nullopt);
}

TEST(WeekSeriesBuilder, ActualCurveStepsAndEdges) {
    const Date start = now - 2.5 * hour;
    // Steps run hourly from start = now - 2.5 h. The event at start falls in the first step (1).
    // The events at start + 1 h and start + 90 min fall in the second (1 + 10 + 100 = 111). The
    // event at now counts in no step, and the one a second before start lies outside the window.
    const std::vector<UsageEvent> events{event(start, 1), event(start + hour, 10), event(start + 90 * 60, 100),
                                         event(now, 1000), event(start - 1, 5000)};
    const auto s = build(events, weekly(start, std::nullopt, 0.2, true));
    ASSERT_TRUE(s);
    // An event on a step end counts in the next step; one at now never counts.
    EXPECT_EQ(s->actual, (std::vector<SeriesPoint>{{start, 0}, {start + hour, 1}, {start + 2 * hour, 111}, {now, 111}}));
    EXPECT_EQ(s->windowEnd, now);
    // No reset: no forecast curves, no what-if, but the shares still come from the window.
    EXPECT_TRUE(s->forecastLikely.empty());
    EXPECT_EQ(s->whatIf, std::nullopt);
    EXPECT_DOUBLE_EQ(s->opusShare, 0.5);
    EXPECT_DOUBLE_EQ(s->outputShare, 0.3);
    // Linear fallback with no time left: both cone ends at the used value.
    EXPECT_EQ(s->coneLikelyEnd, (SeriesPoint{now, 0.2}));
    EXPECT_EQ(s->coneFastEnd, (SeriesPoint{now, 0.2}));
    EXPECT_EQ(s->scale, SeriesScale::capFraction);
    EXPECT_EQ(s->limitLevel, 1.0);
    EXPECT_EQ(s->intensity, 1.0);
    EXPECT_FALSE(s->intensityIsMeaningful);

    // A window that starts at now yields a single zero point.
    const auto fresh = build(events, weekly(now, std::nullopt, 0, true));
    EXPECT_EQ(fresh->actual, (std::vector<SeriesPoint>{{now, 0}}));
}

TEST(WeekSeriesBuilder, WithoutAResetAnUngaugedWeekIsInTypicalWeeksOfItsNorm) {
    // No gauge, no limit notice: no reset, so no forecast gives a typical week's total.
    const Date start = now - 7 * day;
    const std::vector<UsageEvent> events{event(start + day, 300), event(now - hour, 100)};
    auto w = weekly(start, std::nullopt, 400, false);
    w.norm.rawTypicalTotal = 800; // earlier weeks held 800 log units
    w.norm.basis = WeeklyNorm::Basis::median;
    // Without an anchor the series is rescaled by the norm's typical total: 400 used / 800 = 0.5,
    // which also applies to the last actual point and the cone end.
    const auto s = build(events, w);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->scale, SeriesScale::typicalWeeks);
    EXPECT_DOUBLE_EQ(s->usedNow, 0.5);
    EXPECT_DOUBLE_EQ(s->actual.back().used, 0.5);
    EXPECT_DOUBLE_EQ(s->coneLikelyEnd.used, 0.5);

    // With nothing to go on, the values stay as they are.
    w.norm = WeeklyNorm::empty();
    // An empty norm gives nothing to divide by, so `usedNow` stays at the raw 400.
    EXPECT_DOUBLE_EQ(build(events, w)->usedNow, 400);
}

TEST(WeekSeriesBuilder, LinearFallbackRatesSinceTheWindowStart) {
    // 40 minutes into the window: the one-hour rate spans only 2400 s.
    const Date start = now - 40 * 60;
    const std::vector<UsageEvent> events{event(start + 60, 2400), event(now - 60, 1800)};
    const auto s = build(events, weekly(start, now + hour, 0, true));
    ASSERT_TRUE(s);
    // Both rates are clipped to the 2400 s since the window start. The hour rate is (2400 + 1800)
    // / 2400 = 1.75 per second and the 15-minute rate is 1800 / 900 = 2. With one hour to the
    // reset, the cone ends are 6300 and 7200.
    const double r60 = 4200.0 / 2400, r15 = 1800.0 / 900;
    EXPECT_DOUBLE_EQ(s->coneLikelyEnd.used, r60 * hour);
    EXPECT_DOUBLE_EQ(s->coneFastEnd.used, r15 * hour);
    EXPECT_TRUE(s->forecastLikely.empty());
    EXPECT_TRUE(s->baseline.empty());
}

TEST(WeekSeriesBuilder, UnanchoredBottomUpIsInTypicalWeeks) {
    auto w = weekly(now - 5 * day, now + 2 * day, 1.0, false);
    BottomUpForecast forecast;
    forecast.usedNow = 1.0;
    forecast.now = now;
    forecast.curve = {{now, 1.0}, {now + 2 * day, 3.0}};
    forecast.high = {{now, 1.0}, {now + 2 * day, 4.0}};
    forecast.low = {{now, 1.0}, {now + 2 * day, 2.0}};
    forecast.intensity = 1.2;
    forecast.isMeaningful = true;
    forecast.typicalWeekTotal = 2.0;
    w.bottomUp = forecast;
    // Unanchored, each forecast value is divided by the typical week total of 2: used 1.0 becomes
    // 0.5, the curve's 3.0 becomes 1.5, high 4.0 becomes 2.0 and low 2.0 becomes 1.0. No limit
    // level is drawn.
    const auto s = build({}, w);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->scale, SeriesScale::typicalWeeks);
    EXPECT_EQ(s->limitLevel, std::nullopt);
    EXPECT_EQ(s->usedNow, 0.5);
    EXPECT_EQ(s->coneLikelyEnd, (SeriesPoint{now + 2 * day, 1.5}));
    EXPECT_EQ(s->coneFastEnd, (SeriesPoint{now + 2 * day, 2.0}));
    EXPECT_EQ(s->forecastLikely, (std::vector<SeriesPoint>{{now, 0.5}, {now + 2 * day, 1.5}}));
    EXPECT_EQ(s->forecastLow.back().used, 1.0);
    EXPECT_EQ(s->intensity, 1.5);
    EXPECT_TRUE(s->intensityIsMeaningful);
    ASSERT_TRUE(s->whatIf);

    // Anchored: nothing is divided.
    w.state.confidence = Confidence{true, 0.0, 0.01};
    // With an anchored confidence the same forecast stays on the cap-fraction scale at its raw
    // 3.0.
    const auto anchored = build({}, w);
    EXPECT_EQ(anchored->coneLikelyEnd.used, 3.0);
    EXPECT_EQ(anchored->scale, SeriesScale::capFraction);
}

TEST(WeekSeriesBuilder, AWeekAtItsCapRanOutWhenItGotThere) {
    const Date start = now - 3 * day;
    const std::vector<UsageEvent> events{event(start + hour, 6), event(start + 30 * hour + 60, 8)};
    auto w = weekly(start, now + 4 * day, 1.4, true);
    w.scale = 0.1;
    w.projection = {WindowKind::weeklyAll, now, now, 1.4, true}; // the projection says "now" at every pass
    // With scale 0.1 the events give 6 × 0.1 = 0.6 and then 0.6 + 8 × 0.1 = 1.4. Since used is at
    // or above 1, the crossing is the time of the event that reached the cap, not the projection's
    // "now".
    const auto s = build(events, w);
    ASSERT_TRUE(s);
    // 0.6 after the first turn, 1.4 after the second: the second took the week to its cap.
    EXPECT_EQ(s->crossing, start + 30 * hour + 60);

    // A gauge at exactly 100 %: the scale is 1 / (units before the capture), whose sum
    // rounds a hair below 1; the last turn still reached the cap.
    const std::vector<UsageEvent> sevenths{event(start + hour, 1), event(start + 2 * hour, 1), event(start + 3 * hour, 5)};
    w.scale = 1.0 / 7;
    w.state.used = 1.0;
    EXPECT_EQ(build(sevenths, w)->crossing, start + 3 * hour);

    // Below the cap the projection's crossing stands.
    w.state.used = 0.9;
    w.projection = {WindowKind::weeklyAll, now + day, now + 2 * day, 1.1, true};
    // At 0.9 used the week has not reached its cap, so the crossing comes from the projection's
    // second time.
    EXPECT_EQ(build(events, w)->crossing, now + 2 * day);
}

TEST(WeekSeriesBuilder, CompositeWithoutComponents) {
    auto w = weekly(now - 5 * day, now + 2 * day, 0.4, false);
    w.composite = CompositeForecast{};
    // A composite with no components yields zero cone ends, no baseline, no likely curve and a
    // neutral intensity of 1 flagged as not meaningful.
    const auto s = build({}, w);
    EXPECT_EQ(s->coneLikelyEnd.used, 0);
    EXPECT_EQ(s->coneFastEnd.used, 0);
    EXPECT_TRUE(s->baseline.empty());
    EXPECT_EQ(s->intensity, 1.0);
    EXPECT_FALSE(s->intensityIsMeaningful);
    EXPECT_TRUE(s->forecastLikely.empty());
}

TEST(WeekSeriesBuilder, SessionBars) {
    const Date start = now - 2 * hour;
    const std::vector<UsageEvent> events{event(start, 1000, ModelClass::opus), event(start + 60, 3000, ModelClass::haiku)};
    const SessionBlock current{start, start + 18000, 4000, {{ModelClass::opus, 1000}, {ModelClass::haiku, 3000}}, true};
    const SessionBlock idle{start - 10 * hour, start - 5 * hour, 0, {{ModelClass::sonnet, 0}}, false};
    auto session = weekly(start, start + 18000, 0.37, true);
    session.state.kind = WindowKind::session5h;
    const SessionCapScale cap{8000.0, SessionCapScale::Evidence::held()};
    const Anchor own{start + 120, AnchorSource::statusLine, WindowKind::session5h, AnchorKind::percentage, 0.8, std::nullopt};

    struct Case {
        const char* name;
        std::vector<Anchor> anchors;
        std::optional<Aggregator::WindowCompute> session;
        SessionCapScale cap;
        double fill;
        SessionCapBasis basis;
    };
    // Fill by case: an own percentage anchor gives 0.8. The live session gauge gives its used
    // value of 0.37. The learned cap gives 4000 / 8000 = 0.5. With no calibration the fill is the
    // raw 4000 units.
    const Case cases[] = {
        {"own anchor wins", {own}, session, cap, 0.8 / 4000 * 4000, SessionCapBasis::ownCeiling},
        {"live gauge for the current block", {}, session, cap, 0.37, SessionCapBasis::liveGauge},
        {"learned cap", {}, std::nullopt, cap, 0.5, SessionCapBasis::learnedScale},
        {"uncalibrated", {}, std::nullopt, {}, 4000, SessionCapBasis::uncalibrated},
    };
    for (const auto& c : cases) {
        const auto s = build(events, weekly(start, now + day, 0.1, true), {current}, c.anchors, c.cap, c.session);
        ASSERT_EQ(s->sessions.size(), 1u);
        EXPECT_DOUBLE_EQ(s->sessions[0].fillFraction, c.fill) << c.name;
        EXPECT_EQ(s->sessions[0].capBasis, c.basis) << c.name;
        // The class shares are the block's units over its total: 1000 / 4000 = 0.25 and 3000 /
        // 4000 = 0.75.
        EXPECT_EQ(s->sessions[0].byModelClass,
                  (std::map<ModelClass, double>{{ModelClass::opus, 0.25}, {ModelClass::haiku, 0.75}}));
        EXPECT_TRUE(s->sessions[0].isCurrent);
    }
    const auto s = build(events, weekly(start, now + day, 0.1, true), {idle}, {}, cap);
    // An idle block with zero total keeps its listed class at a share of 0.
    EXPECT_EQ(s->sessions[0].byModelClass, (std::map<ModelClass, double>{{ModelClass::sonnet, 0}}));
}
