/*
 * Checks UsageEvent's token sum, its JSON form and its equality. Each event is built directly from
 * a time, two strings, a model class, an optional effort and four token counts. The JSON test
 * writes one event, reads fields back, checks the round trip, then corrupts fields to make
 * decoding throw.
 */
#include "UsageModel/UsageEvent.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <limits>

namespace brimwell {
namespace {

constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();

// The sum saturates at the int64 limits instead of wrapping: kMax plus 1 stays kMax and kMin plus
// -1 stays kMin. kMax, 1, -10 gives kMax - 10, so a clamped partial sum carries on from the limit.
TEST(UsageEvent, RawTokensSumsAndSaturates) {
    const struct {
        std::int64_t counts[4];
        std::int64_t expected;
    } rows[] = {
        {{0, 0, 0, 0}, 0},
        {{1'000, 500, 2'000, 10'000}, 13'500},
        {{kMax, 0, 0, 0}, kMax},
        {{kMax, 1, 0, 0}, kMax},
        {{kMax, kMax, kMax, kMax}, kMax},
        {{kMin, -1, 0, 0}, kMin},
        {{kMax, 1, -10, 0}, kMax - 10},
        {{-5, 3, 0, 0}, -2},
    };
    for (const auto& r : rows) {
        const UsageEvent e{Date::since1970(0), "s", "m", ModelClass::opus, {},
                           r.counts[0], r.counts[1], r.counts[2], r.counts[3]};
        EXPECT_EQ(e.rawTokens(), r.expected) << r.counts[0] << ' ' << r.counts[1] << ' ' << r.counts[2];
    }
}

TEST(UsageEvent, JsonFormRoundTripsWithTimeSince2001) {
    // The ts key carries seconds since 2001 unchanged (787000000.125 in and out). Enums are
    // written as their raw text, and the largest int64 count survives as an exact integer.
    const UsageEvent withEffort{Date::since2001(787'000'000.125), "abc", "claude-opus-4",
                                ModelClass::opus, EffortLevel::xhigh, 1, 2, 3, kMax};
    const auto j = nlohmann::json(withEffort);
    EXPECT_EQ(j["ts"], 787'000'000.125);
    EXPECT_EQ(j["modelClass"], "opus");
    EXPECT_EQ(j["effort"], "xhigh");
    EXPECT_EQ(j["cacheRead"], kMax);
    EXPECT_EQ(j.get<UsageEvent>(), withEffort);

    auto without = withEffort;
    // Without an effort the key is left out entirely, and an explicit null effort reads back the
    // same as a missing one.
    without.effort.reset();
    const auto k = nlohmann::json(without);
    EXPECT_FALSE(k.contains("effort"));
    EXPECT_EQ(k.get<UsageEvent>(), without);

    auto nullEffort = j;
    nullEffort["effort"] = nullptr;
    EXPECT_EQ(nullEffort.get<UsageEvent>(), without);

    // A boolean in a number or string field, or a fraction in a token count, makes decoding throw
    // instead of coercing.
    for (const char* key : {"input", "ts", "model"}) {
        auto wrong = j;
        wrong[key] = true;
        EXPECT_THROW(wrong.get<UsageEvent>(), nlohmann::json::exception) << key;
    }
    auto fractional = j;
    fractional["input"] = 1.5;
    EXPECT_THROW(fractional.get<UsageEvent>(), nlohmann::json::exception);
}

TEST(UsageEvent, NaNTimeMakesAnEventUnequalToItsCopy) {
    UsageEvent e{Date::since1970(std::numeric_limits<double>::quiet_NaN()), "s", "m", ModelClass::opus, {}, 1, 1, 1, 1};
    const auto copy = e;
    // A NaN time never equals itself, so the event differs from its own copy; a finite time
    // restores equality.
    EXPECT_NE(e, copy);
    e.ts = Date::since1970(1);
    EXPECT_EQ(e, UsageEvent(e));
}

} // namespace
} // namespace brimwell
