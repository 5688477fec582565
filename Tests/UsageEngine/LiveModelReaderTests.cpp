/*
 * Tests LiveModelReader::read, which summarises the events inside a look-back span ending at now
 * into a LiveModel. The summary holds the turn count, the total weight, one entry per session
 * (newest first) and the shares of weight by model class and effort, with the output share. Both
 * entry points are checked: one takes a raw list with weights, the other a prebuilt EventTimeline,
 * and they must give equal models.
 */
#include "UsageEngine/LiveModelReader.hpp"

#include <gtest/gtest.h>

using namespace brimwell;

namespace {

const Date now = Date::since1970(1'800'000'000);
const CategoryWeights unit{1, 1, 1, 1, {}};

// A negative secondsAgo places the event after now. The fields follow the aggregate order: time,
// session, model, class, effort, input, output and two zero counts.
UsageEvent event(double secondsAgo, std::string session, ModelClass cls, std::int64_t input, std::int64_t output = 0,
                 std::optional<EffortLevel> effort = std::nullopt) {
    return {now - secondsAgo, std::move(session), "m", cls, effort, input, output, 0, 0};
}

} // namespace

TEST(LiveModelReader, EmptyAndOutOfWindow) {
    const auto empty = LiveModelReader::read({}, unit, now, 2700);
    // With no events, the model carries only the look-back span, 2700, back out.
    EXPECT_EQ(empty, (LiveModel{{}, {}, {}, 0, 0, 0, std::nullopt, 2700}));
    // At the cutoff: out; exactly now: in; after now: out.
    const auto edges = LiveModelReader::read(
        {event(2700, "a", ModelClass::opus, 10), event(0, "b", ModelClass::sonnet, 5), event(-1, "c", ModelClass::opus, 7)},
        unit, now, 2700);
    // The span is (now − 2700, now]: the event at the cutoff and the one after now are left out,
    // so only "b" counts.
    EXPECT_EQ(edges.turns, 1);
    EXPECT_EQ(edges.weight, 5);
    ASSERT_EQ(edges.sessions.size(), 1u);
    EXPECT_EQ(edges.sessions[0].id, "b");
}

TEST(LiveModelReader, WeightlessTurnsCountButSayNothing) {
    const auto m = LiveModelReader::read({event(10, "a", ModelClass::opus, 0), event(20, "a", ModelClass::opus, 0)}, unit, now, 2700);
    // Zero-weight turns raise turns to 2 but add no session, share or lastTurn.
    EXPECT_EQ(m, (LiveModel{{}, {}, {}, 0, 0, 2, std::nullopt, 2700}));
}

TEST(LiveModelReader, SessionsTakeTheirNewestTurn) {
    const auto m = LiveModelReader::read(
        {
            event(100, "s1", ModelClass::opus, 30, 0, EffortLevel::high),
            event(50, "s1", ModelClass::sonnet, 10, 0, std::nullopt),
            event(50, "b2", ModelClass::haiku, 10, 0),
            event(50, "a2", ModelClass::haiku, 10, 0),
            event(40, "a2", ModelClass::haiku, 10, 0, EffortLevel::low),
            event(40, "a2", ModelClass::sonnet, 10, 0, EffortLevel::max),
        },
        unit, now, 2700);
    ASSERT_EQ(m.sessions.size(), 3u);
    // a2 is newest; its two turns at one time: the later listed decides class and effort.
    EXPECT_EQ(m.sessions[0], (LiveModel::Session{"a2", ModelClass::sonnet, EffortLevel::max, now - 40, 30}));
    // Same last turn: ordered by id.
    EXPECT_EQ(m.sessions[1].id, "b2");
    // s1's newest turn has no effort, so the high effort of its older turn is kept, while its
    // class comes from the newest turn. Its weight is 30 + 10 = 40. b2 and s1 both last turned at
    // now − 50, and "b2" sorts first.
    EXPECT_EQ(m.sessions[2], (LiveModel::Session{"s1", ModelClass::sonnet, EffortLevel::high, now - 50, 40}));
    EXPECT_EQ(m.lastTurn, now - 40);
    EXPECT_EQ(m.turns, 6);
}

TEST(LiveModelReader, SharesOfBurn) {
    const auto m = LiveModelReader::read(
        {event(10, "a", ModelClass::opus, 50, 0, EffortLevel::low), event(20, "a", ModelClass::sonnet, 30, 20)}, unit, now, 2700);
    // opus carries 50 and sonnet 30 + 20 = 50, each half of 100. Only the opus turn has an effort,
    // so low takes all of that share. Output is 20 of 100 = 0.2.
    EXPECT_EQ(m.byClass, (std::map<ModelClass, double>{{ModelClass::opus, 0.5}, {ModelClass::sonnet, 0.5}}));
    EXPECT_EQ(m.byEffort, (std::map<EffortLevel, double>{{EffortLevel::low, 1.0}}));
    EXPECT_DOUBLE_EQ(m.outputShare, 0.2);

    // Under priced weights, a turn with only output has an output share of 1, and one with only
    // input has 0.
    const auto priced = LiveModelReader::read({event(10, "a", ModelClass::fable, 0, 10)}, CategoryWeights::priors(1), now, 2700);
    EXPECT_DOUBLE_EQ(priced.outputShare, 1.0);
    const auto noOutput = LiveModelReader::read({event(10, "a", ModelClass::fable, 10, 0)}, CategoryWeights::priors(1), now, 2700);
    EXPECT_EQ(noOutput.outputShare, 0.0);
}

TEST(LiveModelReader, TimelineReadsTheSameAsTheList) {
    // Out of order, ties within a session, events outside the look-back on both sides.
    const std::vector<UsageEvent> events{
        event(10, "b", ModelClass::opus, 5, 1, EffortLevel::high), event(3000, "a", ModelClass::sonnet, 7),
        event(10, "b", ModelClass::haiku, 3, 0, EffortLevel::low), event(-5, "c", ModelClass::opus, 9),
        event(2699, "a", ModelClass::fable, 2, 2), event(0, "c", ModelClass::sonnet, 4, 0, EffortLevel::max),
    };
    const EventTimeline timeline(events, unit);
    // The timeline is built from the unordered list, so reading from it must undo the order and
    // apply the same span edges as reading from the list.
    EXPECT_EQ(LiveModelReader::read(timeline, now, 2700), LiveModelReader::read(events, unit, now, 2700));
}
