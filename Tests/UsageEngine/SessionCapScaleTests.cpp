/*
 * Tests SessionCapScale, which learns how many log units fill one five-hour session. learn() takes
 * the median of ceiling observations, where each observation is the units a session block used
 * before a ceiling anchor, and a live gauge estimate can join that median. Without ceilings or a
 * live estimate, learn() keeps a held cap only when that cap is usable, and otherwise the scale
 * stays uncalibrated. captureWindowStart() places a gauge capture on a five-hour grid. The
 * EventTimeline overloads must give the same results as the overloads taking events and weights.
 */
#include "UsageEngine/SessionCapScale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brimwell;
using Evidence = SessionCapScale::Evidence;

namespace {

const Date now = Date::since1970(1'800'000'000);
const CategoryWeights unit{1, 0, 0, 0, {}};

UsageEvent event(Date ts, std::int64_t units) { return {ts, "s", "m", ModelClass::sonnet, std::nullopt, units, 0, 0, 0}; }

// A block spans 18000 s from its start and is current only when now falls in [start, start +
// 18000).
SessionBlock block(Date start) { return {start, start + 18000, 0, {}, start <= now && now < start + 18000}; }

Anchor ceiling(Date ts) { return {ts, AnchorSource::syntheticLog, WindowKind::session5h, AnchorKind::ceiling, 1.0, std::nullopt}; }

// Builds a reading holding only a five_hour window, so each test can leave out the percent, the
// reset or both.
GaugeReading gauge(double capturedAt, std::optional<double> percent, std::optional<double> resetsAt = std::nullopt) {
    return {capturedAt, "statusLine", {{"five_hour", GaugeWindow{percent, resetsAt}}}};
}

} // namespace

TEST(SessionCapScale, HeldCapOnlyWhenUsable) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::optional<double> held;
        SessionCapScale expected;
    };
    // A held cap counts only when it is positive and finite. Zero, negative, infinite and NaN all
    // give no cap and Evidence::none().
    const Case cases[] = {
        {std::nullopt, {std::nullopt, Evidence::none()}}, {0.0, {std::nullopt, Evidence::none()}},
        {-3.0, {std::nullopt, Evidence::none()}},         {inf, {std::nullopt, Evidence::none()}},
        {std::nan(""), {std::nullopt, Evidence::none()}}, {5000.0, {5000.0, Evidence::held()}},
    };
    for (const auto& c : cases) {
        const auto cap = SessionCapScale::learn({}, {}, {}, unit, std::nullopt, std::nullopt, now, c.held);
        EXPECT_EQ(cap, c.expected) << c.held.value_or(-1);
    }
    const SessionCapScale held{5000.0, Evidence::held()};
    // The scale is the reciprocal of the cap: 1 / 5000 = 0.0002.
    EXPECT_DOUBLE_EQ(*held.scale(), 0.0002);
    EXPECT_TRUE(held.isCalibrated());
    EXPECT_FALSE((SessionCapScale{std::nullopt, Evidence::none()}).isCalibrated());
}

TEST(SessionCapScale, CeilingObservations) {
    // The block starts ten hours before now, so it ended five hours ago and is not current.
    const Date start = now - 36000;
    const std::vector<UsageEvent> events{event(start, 100), event(start + 60, 50), event(start + 120, 25)};
    struct Case {
        const char* name;
        std::vector<Anchor> anchors;
        std::vector<SessionCapScale::CeilingObservation> expected;
    };
    // An observation sums the block's units from its start up to, but not including, the anchor.
    // An anchor at start + 61 takes 100 + 50 = 150, one at start + 60 takes only 100, and one at
    // the block end takes all 175. An anchor exactly at the block start yields nothing. Of several
    // anchors in one block only the latest counts, and two at the same time give one observation.
    // Only ceiling anchors of the session5h window count.
    const Case cases[] = {
        {"at the start: outside", {ceiling(start)}, {}},
        {"at the end: inside", {ceiling(start + 18000)}, {{start, start + 18000, 175}}},
        {"the later of two", {ceiling(start + 61), ceiling(start + 60)}, {{start, start + 61, 150}}},
        {"equal times: first listed", {ceiling(start + 60), ceiling(start + 60)}, {{start, start + 60, 100}}},
        {"nothing before it", {ceiling(start + 0.5)}, {{start, start + 0.5, 100}}},
        {"percentage anchors do not count",
         {{start + 60, AnchorSource::statusLine, WindowKind::session5h, AnchorKind::percentage, 1.0, std::nullopt}},
         {}},
        {"other windows do not count",
         {{start + 60, AnchorSource::syntheticLog, WindowKind::weeklyAll, AnchorKind::ceiling, 1.0, std::nullopt}},
         {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionCapScale::ceilingObservations({block(start)}, c.anchors, events, unit, now), c.expected) << c.name;

    const std::vector<UsageEvent> zero{{start, "s", "m", ModelClass::sonnet, std::nullopt, 0, 0, 0, 0}};
    // A block whose units before the anchor add up to zero gives no observation.
    EXPECT_TRUE(SessionCapScale::ceilingObservations({block(start)}, {ceiling(start + 60)}, zero, unit, now).empty());
}

TEST(SessionCapScale, SixtyDayLookback) {
    const double day = 86400;
    for (double endedDaysAgo : {61.0, 59.0}) {
        // The block ends endedDaysAgo days before now, and it counts only when that end lies
        // within 60 days.
        const Date start = now - endedDaysAgo * day - 18000;
        const auto obs = SessionCapScale::ceilingObservations({block(start)}, {ceiling(start + 100)}, {event(start, 10)}, unit, now);
        EXPECT_EQ(obs.size(), endedDaysAgo < 60 ? 1u : 0u) << endedDaysAgo;
    }
}

TEST(SessionCapScale, MedianOfObservationsAndLiveEstimate) {
    const Date a = now - 100000, b = now - 50000;
    const std::vector<SessionBlock> blocks{block(a), block(b)};
    const std::vector<Anchor> anchors{ceiling(a + 100), ceiling(b + 100)};
    std::vector<UsageEvent> events{event(a, 100), event(b, 300)};

    // Observations of 100 and 300 give a median cap of 200. The held cap of 9 is ignored once
    // ceilings exist.
    auto cap = SessionCapScale::learn(blocks, anchors, events, unit, std::nullopt, std::nullopt, now, 9.0);
    EXPECT_EQ(cap, (SessionCapScale{200.0, Evidence::ceilings(2)}));

    // One observation (100) plus a live estimate of 300 (120 units at 40 %).
    const Date windowStart = now - 3600;
    events.push_back(event(windowStart + 10, 120));
    const auto reading = gauge((now - 60).secondsSince1970(), 40);
    // Block b is not passed, so its 300 units give no observation. The evidence counts only the
    // ceiling, not the live estimate that joined the median.
    cap = SessionCapScale::learn({block(a)}, {ceiling(a + 100)}, events, unit, reading, windowStart, now, std::nullopt);
    EXPECT_EQ(cap, (SessionCapScale{200.0, Evidence::ceilings(1)}));
}

TEST(SessionCapScale, LiveEstimateAlone) {
    const Date windowStart = now - 3600;
    // The event at windowStart counts toward the estimate. In the cases that yield a cap, the
    // event at now - 30 lies after the capture, so the cap is 2000 divided by the gauge fraction.
    const std::vector<UsageEvent> events{event(windowStart, 2000), event(now - 30, 999)};
    struct Case {
        const char* name;
        double capturedAgo;
        double percent;
        std::optional<Date> windowStart;
        std::optional<double> cap;
    };
    // The percentage must be at least 15: exactly 15 gives 2000 / 0.15, while 14.99 gives nothing.
    // A capture at the window start, a capture after now or a missing window start also gives no
    // cap, and the evidence then reads none.
    const Case cases[] = {
        {"40 %", 60, 40, windowStart, 5000},
        {"exactly 15 %", 60, 15, windowStart, 2000 / 0.15},
        {"14.99 %", 60, 14.99, windowStart, std::nullopt},
        {"capture at the window start", 3600, 40, windowStart, std::nullopt},
        {"capture after now", -1, 40, windowStart, std::nullopt},
        {"no window", 60, 40, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto cap = SessionCapScale::learn({}, {}, events, unit, gauge((now - c.capturedAgo).secondsSince1970(), c.percent),
                                                c.windowStart, now, std::nullopt);
        EXPECT_EQ(cap.capInLogUnits, c.cap) << c.name;
        EXPECT_EQ(cap.evidence, c.cap ? Evidence::liveGauge() : Evidence::none()) << c.name;
    }
}

TEST(SessionCapScale, Median) {
    // An empty list gives 0, and an even count takes the mean of the two middle values.
    EXPECT_EQ(SessionCapScale::median({}), 0);
    EXPECT_EQ(SessionCapScale::median({3, 1, 2}), 2);
    EXPECT_EQ(SessionCapScale::median({4, 1, 3, 2}), 2.5);
}

TEST(SessionCapScale, CaptureWindowStart) {
    const double h = 3600;
    const double n = now.secondsSince1970();
    struct Case {
        const char* name;
        std::optional<GaugeReading> gauge;
        std::optional<Date> start;
    };
    // The start is the latest point at or before the capture on a grid of 5-hour steps. The grid
    // runs from the reset when one is usable and from now otherwise. With a capture at now - 4h
    // and a reset at now + 2h, the grid point now - 3h lies after the capture, so one more step
    // gives now - 8h. A past reset also sets the grid, giving now - 4h. A capture 4096 steps
    // before now - 5h still gets a start, and one a second earlier gets none.
    const Case cases[] = {
        {"no gauge", std::nullopt, std::nullopt},
        {"no percentage", gauge(n - h, std::nullopt, n + 2 * h), std::nullopt},
        {"reset ahead", gauge(n - h, 30, n + 2 * h), now - 3 * h},
        {"steps back once", gauge(n - 4 * h, 30, n + 2 * h), now - 8 * h},
        {"no reset", gauge(n - h, 30), now - 5 * h},
        {"past reset rolls forward", gauge(n - h, 30, n - 4 * h), now - 4 * h},
        {"12 h old capture, reset 8 h before now", gauge(n - 12 * h, 30, n - 8 * h), now - 13 * h},
        // The same capture claiming a reset 13 h after it cannot describe a 5-hour window.
        {"reset too far after its capture", gauge(n - 12 * h, 30, n + h), now - 15 * h},
        {"capture after now", gauge(n + 1, 30, n + 2 * h), std::nullopt},
        {"exactly 4096 steps back", gauge(n - 5 * h - 4096 * 18000, 30), now - 5 * h - 4096 * 18000},
        {"beyond 4096 steps", gauge(n - 5 * h - 4096 * 18000 - 1, 30), std::nullopt},
        // A reset given in milliseconds is no reset: the grid comes from now.
        {"reset in milliseconds", gauge(n - h, 30, (n + 2 * h) * 1000), now - 5 * h},
        {"reset not finite", gauge(n - h, 30, std::numeric_limits<double>::infinity()), now - 5 * h},
    };
    for (const auto& c : cases) EXPECT_EQ(SessionCapScale::captureWindowStart(c.gauge, now), c.start) << c.name;
}

TEST(SessionCapScale, TimelineLearnsTheSameAsTheList) {
    const Date a = now - 100000, windowStart = now - 3600;
    // The events are unsorted, block a has two ceilings listed latest first, and the second block
    // is current, so both overloads face the same ordering and live-window cases.
    const std::vector<UsageEvent> events{event(windowStart + 10, 120), event(a, 100), event(a + 50, 20), event(now - 10, 7)};
    const std::vector<SessionBlock> blocks{block(a), block(windowStart + 10)};
    const std::vector<Anchor> anchors{ceiling(a + 100), ceiling(a + 40)};
    const auto reading = gauge((now - 60).secondsSince1970(), 40);
    const EventTimeline timeline(events, unit);
    EXPECT_EQ(SessionCapScale::learn(blocks, anchors, timeline, reading, windowStart, now, std::nullopt),
              SessionCapScale::learn(blocks, anchors, events, unit, reading, windowStart, now, std::nullopt));
    EXPECT_EQ(SessionCapScale::ceilingObservations(blocks, anchors, timeline, now),
              SessionCapScale::ceilingObservations(blocks, anchors, events, unit, now));
}
