/*
 * Checks UsageSnapshot's warming-up placeholder, its binding-meter lookup and its equality, plus
 * IngestProgress's fraction and ModelBreakdown's per-class shares. The snapshot tests start from
 * warmingUp and edit fields, so the placeholder's defaults are the baseline they compare against.
 */
#include "UsageModel/UsageSnapshot.hpp"

#include <gtest/gtest.h>

namespace brimwell {
namespace {

const Date t0 = Date::since1970(1'765'000'000);

// Fixed figures apart from the kind, so two calls with the same kind compare equal; BindingMeter
// uses this as its expected value.
WindowState meter(WindowKind kind) { return {kind, 0.3, t0 - 600, std::nullopt, 0.1, 0.2, 1.5, Confidence::unknown()}; }

TEST(UsageSnapshot, WarmingUpPlaceholder) {
    const auto s = UsageSnapshot::warmingUp(t0);
    EXPECT_EQ(s.generatedAt, t0);
    EXPECT_TRUE(s.meters.empty());
    // The placeholder names weeklyAll as binding yet holds no meters, which is why bindingMeter
    // gives nullopt below.
    EXPECT_EQ(s.binding, WindowKind::weeklyAll);
    EXPECT_EQ(s.verdict, (Verdict{"Warming up\xE2\x80\xA6", Consequence::fine, Severity::green,
                                  "Reading your usage history"}));
    EXPECT_EQ(s.bindingProjection, (Projection{WindowKind::weeklyAll, std::nullopt, std::nullopt, 0, false}));
    EXPECT_TRUE(s.projections.empty() && s.weekSessions.empty() && s.calendar.empty());
    EXPECT_FALSE(s.weekSeries || s.sessionCapInLogUnits || s.recommendation);
    EXPECT_TRUE(s.models.byClass.empty());
    EXPECT_EQ(s.live, (LiveModel{{}, {}, {}, 0, 0, 0, std::nullopt, 2700}));
    EXPECT_EQ(s.ingest, (IngestProgress{0, 1, false}));
    EXPECT_EQ(s.ingest.fraction(), 0);
    EXPECT_EQ(s.bindingMeter(), std::nullopt);

    EXPECT_EQ(UsageSnapshot::warmingUp(t0), UsageSnapshot::warmingUp(t0));
    EXPECT_NE(UsageSnapshot::warmingUp(t0), UsageSnapshot::warmingUp(t0 + 1));
}

TEST(UsageSnapshot, BindingMeter) {
    auto s = UsageSnapshot::warmingUp(t0);
    s.meters = {meter(WindowKind::session5h), meter(WindowKind::weeklyOpus)};
    // bindingMeter looks for the meter whose kind equals binding; neither meter is weeklyAll, so
    // nothing is found until binding becomes weeklyOpus.
    EXPECT_EQ(s.bindingMeter(), std::nullopt);
    s.binding = WindowKind::weeklyOpus;
    EXPECT_EQ(s.bindingMeter(), meter(WindowKind::weeklyOpus));
}

TEST(UsageSnapshot, RecommendationTakesPartInEquality) {
    const auto a = UsageSnapshot::warmingUp(t0);
    auto b = a;
    b.recommendation = Recommendation{Recommendation::Kind::easeOff, "Switch", "d", "i", "/model sonnet"};
    EXPECT_NE(a, b);
    auto c = b;
    // Dropping only the optional command still makes the snapshots differ, so equality reaches
    // inside the recommendation.
    c.recommendation->command.reset();
    EXPECT_NE(b, c);
    EXPECT_EQ(allCases<Recommendation::Kind>(),
              (std::array{Recommendation::Kind::easeOff, Recommendation::Kind::spendMore}));
    EXPECT_EQ(fromRawValue<Recommendation::Kind>("spendMore"), Recommendation::Kind::spendMore);
    // Raw-text lookup is case-sensitive.
    EXPECT_EQ(fromRawValue<Recommendation::Kind>("SpendMore"), std::nullopt);
}

// The fraction is bytesDone over bytesTotal, capped at 1, so 150/100 gives 1. With a total of zero
// or less, a complete progress reads 1 and an incomplete one 0; completeness alone does not force
// 1, since {0, 1, true} gives 0.
TEST(IngestProgress, Fraction) {
    const struct {
        IngestProgress progress;
        double expected;
    } rows[] = {
        {IngestProgress::idle(), 1}, {{0, 0, true}, 1},     {{5, 0, false}, 0},   {{5, -3, true}, 1},
        {{50, 100, false}, 0.5},     {{150, 100, true}, 1}, {{150, 100, false}, 1}, {{0, 1, true}, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(r.progress.fraction(), r.expected)
            << r.progress.bytesDone << '/' << r.progress.bytesTotal << ' ' << r.progress.complete;
    EXPECT_EQ(IngestProgress::idle(), (IngestProgress{0, 0, true}));
}

TEST(ModelBreakdown, TotalAndShares) {
    const ModelBreakdown empty;
    EXPECT_EQ(empty.total(), 0);
    for (auto c : allCases<ModelClass>()) EXPECT_EQ(empty.fraction(c), 0);

    // Opus holds 3 of 4 units, giving 0.75; a class with no entry has share 0.
    const ModelBreakdown mix{{{ModelClass::opus, 3}, {ModelClass::sonnet, 1}}};
    EXPECT_EQ(mix.total(), 4);
    EXPECT_EQ(mix.fraction(ModelClass::opus), 0.75);
    EXPECT_EQ(mix.fraction(ModelClass::haiku), 0);

    // The total here is 0, so shares fall back to 0 rather than dividing by zero.
    const ModelBreakdown negative{{{ModelClass::opus, 3}, {ModelClass::sonnet, -3}}};
    EXPECT_EQ(negative.fraction(ModelClass::opus), 0);
}

} // namespace
} // namespace brimwell
