/*
 * Tests for the weights that turn an event's token counts into one cost-like number.
 * `priors(scale)` builds the default weights from one scale and the fixed class table, and
 * `effective` multiplies each of the four counts by its weight, sums them and scales by the
 * event's class multiplier. The tests pin the prior tables, the exact order and rounding of that
 * sum, the fallback multiplier, whole-value equality and the JSON form with its error cases.
 */
#include "UsageModel/CategoryWeights.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace brimwell {
namespace {

// True when a and b are equal or adjacent doubles.
bool withinOneUlp(double a, double b) {
    // `nextafter` steps `a` one representable double toward `b`, so this also accepts a result
    // that differs from a decimal literal by one rounding.
    return a == b || std::nextafter(a, b) == b;
}

// Only the class and the four counts vary; every other field is fixed, so tests that compare
// `effective` results differ only in what they mean to test.
UsageEvent event(ModelClass cls, std::int64_t input, std::int64_t output, std::int64_t cacheCreation,
                 std::int64_t cacheRead) {
    return UsageEvent{Date::since1970(1'765'000'000), "s", "m", cls, {}, input, output, cacheCreation, cacheRead};
}

// Each category weight is a fixed multiple of the scale: output 5×, cache creation 1.25×, cache
// read 0.1×. The exact checks pin the product as computed; the one-ULP checks allow for `5.0 *
// 1e-7` not being bit-equal to the literal `5e-7`.
TEST(CategoryWeights, PriorsAtTheAppScale) {
    const auto w = CategoryWeights::priors(1e-7);
    EXPECT_EQ(w.input, 1e-7);
    EXPECT_EQ(w.output, 5.0 * 1e-7);
    EXPECT_EQ(w.cacheCreation, 1.25 * 1e-7);
    EXPECT_EQ(w.cacheRead, 0.1 * 1e-7);
    EXPECT_TRUE(withinOneUlp(w.output, 5e-7));
    EXPECT_TRUE(withinOneUlp(w.cacheCreation, 1.25e-7));
    EXPECT_TRUE(withinOneUlp(w.cacheRead, 1e-8));
    EXPECT_EQ(w.classMultiplier, CategoryWeights::pricePriors());
}

TEST(CategoryWeights, StaticPriorTables) {
    EXPECT_EQ(CategoryWeights::pricePriors(),
              (std::map<ModelClass, double>{{ModelClass::opus, 1.0}, {ModelClass::fable, 2.0},
                                            {ModelClass::sonnet, 0.6}, {ModelClass::haiku, 0.2},
                                            {ModelClass::other, 0.6}}));
    EXPECT_EQ(CategoryWeights::effortOutputPriors(),
              (std::map<EffortLevel, double>{{EffortLevel::low, 0.55}, {EffortLevel::medium, 0.75},
                                             {EffortLevel::high, 1.0}, {EffortLevel::xhigh, 1.3},
                                             {EffortLevel::max, 1.6}}));
}

// Worked reference event at scale 1e-7: 1000 × 1e-7 + 500 × 5e-7 + 2000 × 1.25e-7 + 10000 × 1e-8 =
// 1e-4 + 2.5e-4 + 2.5e-4 + 1e-4 = 7e-4. The class multipliers 1.0, 0.2, 2.0 and 0.6 then give each
// row's expected value.
TEST(CategoryWeights, EffectiveOfTheReferenceEvent) {
    const auto w = CategoryWeights::priors(1e-7);
    const struct {
        ModelClass cls;
        double expected;
    } rows[] = {
        {ModelClass::opus, 0.0007},   {ModelClass::haiku, 0.00014}, {ModelClass::fable, 0.0014},
        {ModelClass::sonnet, 0.00042}, {ModelClass::other, 0.00042},
    };
    for (const auto& r : rows) {
        const double got = w.effective(event(r.cls, 1'000, 500, 2'000, 10'000));
        EXPECT_TRUE(withinOneUlp(got, r.expected)) << rawValue(r.cls) << ": " << got;
    }
}

TEST(CategoryWeights, EffectiveSumsInCategoryOrderWithSeparateRounding) {
    // 2^53 + 1 rounds back to 2^53, so adding the ones one by one loses both; any other order
    // (or a single fused sum) would give 2^53 + 2.
    const CategoryWeights ones{1, 1, 1, 1, {}};
    const std::int64_t big = std::int64_t{1} << 53;
    EXPECT_EQ(ones.effective(event(ModelClass::opus, big, 1, 1, 0)), 9007199254740992.0);
    // Here the input and output counts add to 2 before the large count arrives, and 2^53 + 2 is
    // representable, so nothing is lost.
    EXPECT_EQ(ones.effective(event(ModelClass::opus, 1, 1, big, 0)), 9007199254740994.0);

    // Each product is rounded before it is added: 0.1 x 3 and -0.1 x 3 cancel exactly, whereas
    // a fused multiply-add would keep the first product's rounding error (about 2.8e-17).
    const CategoryWeights opposite{0.1, -0.1, 0, 0, {}};
    EXPECT_EQ(opposite.effective(event(ModelClass::opus, 3, 3, 0, 0)), 0.0);
}

// No multiplier can turn zero counts into a nonzero weight.
TEST(CategoryWeights, ZeroEventWeighsNothingForEveryClass) {
    const auto w = CategoryWeights::priors(1e-7);
    for (const ModelClass c : allCases<ModelClass>()) EXPECT_EQ(w.effective(event(c, 0, 0, 0, 0)), 0.0);
}

// Timestamp, model, session and effort are all changed, yet the result stays the same. This shows
// the effort priors play no part in `effective`.
TEST(CategoryWeights, EffectiveLooksOnlyAtCountsAndClass) {
    const auto w = CategoryWeights::priors(1e-7);
    auto a = event(ModelClass::sonnet, 10, 20, 30, 40);
    auto b = a;
    b.ts = Date::since1970(0);
    b.model = "claude-opus-4";
    b.sessionId = "other";
    b.effort = EffortLevel::max;
    EXPECT_EQ(w.effective(a), w.effective(b));
}

// With an empty map every class scales by 1.0, so the event with one token in each category weighs
// 1 + 2 + 3 + 4 = 10. The fable entry of 3.0 makes the same event weigh 30.
TEST(CategoryWeights, MissingMultiplierIsOne) {
    const CategoryWeights none{1, 2, 3, 4, {}};
    for (const ModelClass c : allCases<ModelClass>()) EXPECT_EQ(none.multiplier(c), 1.0);
    const CategoryWeights some{1, 2, 3, 4, {{ModelClass::fable, 3.0}}};
    EXPECT_EQ(some.multiplier(ModelClass::fable), 3.0);
    EXPECT_EQ(some.multiplier(ModelClass::opus), 1.0);
    EXPECT_EQ(some.effective(event(ModelClass::fable, 1, 1, 1, 1)), 30.0);
    EXPECT_EQ(some.effective(event(ModelClass::opus, 1, 1, 1, 1)), 10.0);

    EXPECT_EQ(some.weight(TokenCategory::input), 1);
    EXPECT_EQ(some.weight(TokenCategory::output), 2);
    EXPECT_EQ(some.weight(TokenCategory::cacheCreation), 3);
    EXPECT_EQ(some.weight(TokenCategory::cacheRead), 4);
}

// Fields are compared as doubles, not as bits, so a NaN weight makes a value unequal even to
// itself.
TEST(CategoryWeights, EqualityIsWholeValue) {
    const auto w = CategoryWeights::priors(1e-7);
    EXPECT_EQ(w, CategoryWeights::priors(1e-7));
    auto changed = w;
    changed.classMultiplier[ModelClass::other] = 0.7;
    EXPECT_NE(changed, w);
    auto nan = w;
    nan.cacheRead = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(nan, nan);
}

// Object keys come out sorted. The class map is written as alternating name and value entries in
// the map's key order, which puts opus before haiku here; a whole-number weight keeps its `.0`.
TEST(CategoryWeights, JsonFormWritesTheMapAsAFlatList) {
    const CategoryWeights w{0.25, 1.5, 0.5, 0.125, {{ModelClass::haiku, 0.2}, {ModelClass::opus, 1.0}}};
    const auto j = nlohmann::json(w);
    EXPECT_EQ(j.dump(), R"({"cacheCreation":0.5,"cacheRead":0.125,"classMultiplier":["opus",1.0,"haiku",0.2],)"
                        R"("input":0.25,"output":1.5})");
    EXPECT_EQ(j.get<CategoryWeights>(), w);
    EXPECT_EQ(nlohmann::json(CategoryWeights::priors(1e-7)).get<CategoryWeights>(), CategoryWeights::priors(1e-7));

    // An odd-length list, a name in the wrong case, a value given as a string and an object in
    // place of the list each throw.
    for (const char* bad : {R"(["opus"])", R"(["Opus",1])", R"(["opus","1"])", R"({"opus":1})"}) {
        auto broken = j;
        broken["classMultiplier"] = nlohmann::json::parse(bad);
        EXPECT_THROW(broken.get<CategoryWeights>(), nlohmann::json::exception) << bad;
    }
}

} // namespace
} // namespace brimwell
