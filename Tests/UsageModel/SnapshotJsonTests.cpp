/*
 * Checks the JSON form of UsageSnapshot and each record inside it. Filled and sparse values must
 * come back equal after dump and parse. Chosen records must encode to exact documents, and damaged
 * documents must throw json::exception. A last test shows where decoding is lenient. fullSnapshot
 * and its helpers fill every optional field so a round trip touches each one, and the damaged
 * documents edit one path of its JSON.
 */
#include "UsageModel/UsageSnapshot.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>

namespace brimwell {
namespace {

using nlohmann::json;
using MC = ModelClass;
using EL = EffortLevel;

// A fractional base time checks that a quarter second survives encoding. The exact forms show
// dates as plain seconds since 2001.
const Date t0 = Date::since2001(786'692'800.25);

// Goes through dumped text, not just a json value, so number formatting is part of the trip. On
// failure the text is reported. The check relies on ==, so any NaN field would fail.
template <typename T>
::testing::AssertionResult roundTrips(const T& value) {
    const std::string text = json(value).dump();
    const T back = json::parse(text).get<T>();
    if (back == value) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "changed on the way back: " << text;
}

// Gives every class and every effort a multiplier, so each map key's encoding gets exercised.
WhatIfSpace fullSpace() {
    return {{{MC::opus, 0.7}, {MC::sonnet, 0.3}},
            {{MC::opus, 1}, {MC::fable, 2}, {MC::sonnet, 0.6}, {MC::haiku, 0.2}, {MC::other, 0.6}},
            0.31,
            {{EL::high, 0.9}, {EL::low, 0.1}},
            EL::high,
            {{EL::low, 0.55}, {EL::medium, 0.75}, {EL::high, 1.0}, {EL::xhigh, 1.3}, {EL::max, 1.6}}};
}

// Sets each optional of WeekSeries, including limitLevel, crossing and whatIf, which the sparse
// copy later clears. crossing is offset by half a second.
WeekSeries fullSeries() {
    WeekSeries s;
    s.windowStart = t0 - 302'400;
    s.windowEnd = t0 + 302'400;
    s.now = t0;
    s.usedNow = 0.41;
    s.actual = {{s.windowStart, 0}, {t0, 0.41}};
    s.baseline = {{s.windowStart, 0}, {s.windowEnd, 1}};
    s.coneLikelyEnd = {s.windowEnd, 0.93};
    s.coneFastEnd = {s.windowEnd, 1.07};
    s.breaches = true;
    s.scale = SeriesScale::capFraction;
    s.boundaryEstimated = true;
    s.limitLevel = 1.0;
    s.forecastLikely = {{t0, 0.41}, {s.windowEnd, 0.93}};
    s.forecastHigh = {{t0, 0.41}, {s.windowEnd, 1.07}};
    s.forecastLow = {{t0, 0.41}, {s.windowEnd, 0.7}};
    s.crossing = t0 + 200'000.5;
    s.norm = {3.25, {3.5, 2.75, 3.25}, WeeklyNorm::Basis::median, 1.3, 0.8};
    s.intensity = 1.12;
    s.intensityIsMeaningful = true;
    s.sessions = {{t0 - 9000, t0 + 9000, 0.6, 0.05, {{MC::opus, 1}}, true, SessionCapBasis::liveGauge}};
    s.opusShare = 0.7;
    s.outputShare = 0.31;
    s.whatIf = fullSpace();
    return s;
}

// Fills every optional of the snapshot, including recommendation and a session without effort, so
// each decode path in BadDocumentsFailToDecode has a value to damage.
UsageSnapshot fullSnapshot() {
    UsageSnapshot s;
    s.generatedAt = t0;
    s.meters = {{WindowKind::session5h, 0.6, t0 - 9000, t0 + 9000, 0.5, 0.5, 1.2, {true, 42.5, 0.02}},
                {WindowKind::weeklyAll, 0.41, t0 - 302'400, std::nullopt, 0.5, 0.45, 0.91, Confidence::unknown()}};
    s.binding = WindowKind::session5h;
    s.verdict = {"1h 10m left", Consequence::sessionPause, Severity::amber, "At this pace the session runs out."};
    s.bindingProjection = {WindowKind::session5h, t0 + 3000, t0 + 4200, 1.3, true};
    s.projections = {s.bindingProjection, {WindowKind::weeklyAll, std::nullopt, std::nullopt, 0.93, false}};
    s.weekSessions = {{t0 - 9000, t0 + 9000, 0.6, {{MC::opus, 0.5}, {MC::haiku, 0.1}}, true}};
    s.weekSeries = fullSeries();
    s.sessionCapInLogUnits = 12.5;
    s.models = {{{MC::opus, 2.5}, {MC::sonnet, 0.5}}};
    s.calendar = {{t0 - 86'400, 1.5, 3}, {t0, 0, 0}};
    s.recommendation = Recommendation{Recommendation::Kind::easeOff, "Switch to Sonnet", "d", "i", "/model sonnet"};
    s.live = {{{"s1", MC::opus, EL::high, t0 - 60, 0.4}, {"s2", MC::sonnet, std::nullopt, t0 - 600, 0.1}},
              {{MC::opus, 0.8}, {MC::sonnet, 0.2}},
              {{EL::high, 1}},
              0.3,
              0.5,
              7,
              t0 - 60,
              LiveModel::defaultLookback};
    // These byte counts exceed 32 bits, so they must survive as 64-bit integers.
    s.ingest = {1'234'567'890'123, 2'000'000'000'000, false};
    return s;
}

// The sparse copy clears optionals and switches scale to check that absent fields also come back.
// The loops cover every basis and every consequence–severity pair.
TEST(SnapshotJson, EveryRecordRoundTrips) {
    const auto full = fullSnapshot();
    EXPECT_TRUE(roundTrips(full));
    EXPECT_TRUE(roundTrips(UsageSnapshot::warmingUp(t0)));
    EXPECT_TRUE(roundTrips(*full.weekSeries));
    auto sparseSeries = *full.weekSeries;
    sparseSeries.limitLevel.reset();
    sparseSeries.crossing.reset();
    sparseSeries.whatIf.reset();
    sparseSeries.scale = SeriesScale::typicalWeeks;
    EXPECT_TRUE(roundTrips(sparseSeries));
    EXPECT_TRUE(roundTrips(WeeklyNorm::empty()));
    EXPECT_TRUE(roundTrips(fullSpace()));
    EXPECT_TRUE(roundTrips(WhatIfSpace{}));
    EXPECT_TRUE(roundTrips(full.live));
    EXPECT_TRUE(roundTrips(LiveModel{}));
    EXPECT_TRUE(roundTrips(full.meters[0]));
    EXPECT_TRUE(roundTrips(Confidence::unknown()));
    EXPECT_TRUE(roundTrips(full.projections[1]));
    EXPECT_TRUE(roundTrips(Recommendation{Recommendation::Kind::spendMore, "t", "d", "i", std::nullopt}));
    EXPECT_TRUE(roundTrips(IngestProgress::idle()));
    for (auto basis : allCases<SessionCapBasis>()) {
        auto bar = full.weekSeries->sessions[0];
        bar.capBasis = basis;
        EXPECT_TRUE(roundTrips(bar));
    }
    for (auto basis : allCases<WeeklyNorm::Basis>()) EXPECT_TRUE(roundTrips(WeeklyNorm{1, {1}, basis, 1.1, 0.74}));
    for (auto c : allCases<Consequence>())
        for (auto s : allCases<Severity>()) EXPECT_TRUE(roundTrips(Verdict{"h", c, s, "s"}));
}

// Maps encode as flat arrays alternating key and value in key order, so sonnet-then-opus input
// comes out opus first. Empty maps encode as []. Absent optionals are left out rather than written
// as null.
TEST(SnapshotJson, ExactForms) {
    const struct {
        const char* name;
        json encoded;
        const char* expected;
    } rows[] = {
        {"session block",
         SessionBlock{Date::since2001(100), Date::since2001(18'100), 0.5, {{MC::sonnet, 0.25}, {MC::opus, 0.25}}, true},
         R"({"start":100,"end":18100,"usedFraction":0.5,"byModelClass":["opus",0.25,"sonnet",0.25],"isCurrent":true})"},
        {"projection, absent optionals left out", Projection{WindowKind::weeklyOpus, std::nullopt, std::nullopt, 0.5, false},
         R"({"window":"weeklyOpus","endFraction":0.5,"willBreachBeforeReset":false})"},
        {"projection with times", Projection{WindowKind::session5h, Date::since2001(-1.5), Date::since2001(7), 1, true},
         R"({"window":"session5h","earliestEmpty":-1.5,"likelyEmpty":7,"endFraction":1,"willBreachBeforeReset":true})"},
        {"confidence", Confidence{true, 0.0, 0.02}, R"({"anchored":true,"secondsSinceAnchor":0,"estimatedError":0.02})"},
        {"live session without effort", LiveModel::Session{"abc", MC::fable, std::nullopt, Date::since2001(5), 1},
         R"({"id":"abc","modelClass":"fable","lastTurn":5,"weight":1})"},
        {"what-if space", WhatIfSpace{{}, {{MC::haiku, 0.2}}, 0, {}, EL::xhigh, {{EL::max, 1.6}, {EL::low, 0.55}}},
         R"({"byFamily":[],"familyMultiplier":["haiku",0.2],"outputShare":0,"effortMix":[],"currentEffort":"xhigh",
             "effortMultiplier":["low",0.55,"max",1.6]})"},
        {"weekly norm", WeeklyNorm::empty(),
         R"({"rawTypicalTotal":0,"samples":[],"basis":"none","coneHigh":1.1,"coneLow":0.74})"},
        {"day cell", DayCell{Date::since2001(86'400), 2.5, 4}, R"({"day":86400,"weighted":2.5,"level":4})"},
        {"model breakdown", ModelBreakdown{{{MC::other, 1}}}, R"({"byClass":["other",1]})"},
    };
    // Compares parsed values, so the whitespace and line break inside the expected text do not
    // matter.
    for (const auto& r : rows) EXPECT_EQ(r.encoded, json::parse(r.expected)) << r.name << ": " << r.encoded.dump();
}

TEST(SnapshotJson, BadDocumentsFailToDecode) {
    const json snapshot = fullSnapshot();
    // Both editors take the document by value, so each row damages its own copy of the snapshot.
    auto with = [](json j, const json::json_pointer& at, json value) {
        j[at] = std::move(value);
        return j;
    };
    auto without = [](json j, const json::json_pointer& at) {
        // Removes the last key from its parent object, leaving the rest of the document intact.
        j[at.parent_pointer()].erase(at.back());
        return j;
    };
    const struct {
        const char* name;
        json document;
    } rows[] = {
        {"missing required key", without(snapshot, "/generatedAt"_json_pointer)},
        {"missing nested key", without(snapshot, "/live/turns"_json_pointer)},
        {"unknown raw text", with(snapshot, "/binding"_json_pointer, "weekly")},
        {"raw text in another case", with(snapshot, "/verdict/severity"_json_pointer, "Amber")},
        {"boolean for a number", with(snapshot, "/models/byClass/1"_json_pointer, true)},
        {"string for a date", with(snapshot, "/generatedAt"_json_pointer, "2026-12-14")},
        {"fraction for an integer", with(snapshot, "/ingest/bytesDone"_json_pointer, 1.5)},
        {"number for a boolean", with(snapshot, "/ingest/complete"_json_pointer, 1)},
        {"odd flat map", with(snapshot, "/live/byClass"_json_pointer, json::array({"opus", 0.5, "sonnet"}))},
        {"unknown map key", with(snapshot, "/live/byEffort"_json_pointer, json::array({"ultra", 1}))},
        {"object for a flat map", with(snapshot, "/models/byClass"_json_pointer, json::object({{"opus", 1}}))},
        {"boolean in samples", with(snapshot, "/weekSeries/norm/samples/0"_json_pointer, false)},
        {"present optional of wrong type", with(snapshot, "/sessionCapInLogUnits"_json_pointer, "12")},
        {"bad optional record", with(snapshot, "/recommendation/kind"_json_pointer, "pause")},
        {"list for an object", with(snapshot, "/verdict"_json_pointer, json::array())},
        {"unknown session basis", with(snapshot, "/weekSeries/sessions/0/capBasis"_json_pointer, "gauge")},
        {"null for a required key", with(snapshot, "/weekSeries/norm"_json_pointer, nullptr)},
    };
    // Every row must throw json::exception; the (void) cast discards the unused result.
    for (const auto& r : rows)
        EXPECT_THROW((void)r.document.get<UsageSnapshot>(), json::exception) << r.name;
}

// null reads as an absent optional, even nested. Unknown keys are skipped, integers decode into
// double values, and a repeated map key keeps its last value (opus 1 then 2 gives 2).
TEST(SnapshotJson, LenientWhereTheFormAllows) {
    const json snapshot = fullSnapshot();
    // Null stands for an absent optional.
    json nulled = snapshot;
    nulled["recommendation"] = nullptr;
    nulled["weekSeries"]["whatIf"]["currentEffort"] = nullptr;
    const auto decoded = nulled.get<UsageSnapshot>();
    EXPECT_EQ(decoded.recommendation, std::nullopt);
    EXPECT_EQ(decoded.weekSeries->whatIf->currentEffort, std::nullopt);
    // Unknown keys are ignored; whole numbers read as reals; a repeated map key keeps its last value.
    json extra = snapshot;
    extra["comment"] = "ignored";
    extra["models"]["byClass"] = json::array({"opus", 1, "opus", 2});
    const auto relaxed = extra.get<UsageSnapshot>();
    EXPECT_EQ(relaxed.models.byClass, (std::map<MC, double>{{MC::opus, 2}}));
}

} // namespace
} // namespace brimwell
