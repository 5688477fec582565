/*
 * Checks that iso8601UTC reads a timestamp by fixed character positions into seconds since 1970,
 * and that civilToEpochDays counts whole days from the Unix epoch.
 */
#include "UsageIngest/TimeParsing.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace brimwell {
namespace {

TEST(TimeParsing, ReadsFixedPositionsAsUTC) {
    const double base = 1'735'787'045.0; // 2025-01-02 03:04:05 UTC
    struct Case {
        const char* text;
        std::optional<double> seconds;
    };
    // The cases show the rules. The fraction reads at most three digits and stops at the first
    // non-digit (".0509" gives 0.05, ".7x9" gives 0.7). Any zone suffix is ignored. Hour 24 rolls
    // into the next day. A lowercase t, a one-digit second, slashes and a full-width digit are all
    // rejected.
    const Case cases[] = {
        {"2025-01-02T03:04:05.5Z", base + 0.5},
        {"2025-01-02T03:04:05Z", base},
        {"2025-01-02 03:04:05", base},
        {"2025-01-02T03:04:05+02:00", base}, // the offset is not applied
        {"2025-01-02T03:04:05.05Z", base + 0.05},
        {"2025-01-02T03:04:05.0509Z", base + 0.05},
        {"2025-01-02T03:04:05.123Z", base + 0.123},
        {"2025-01-02T03:04:05.Z", base},
        {"2025-01-02T03:04:05.7x9", base + 0.7},
        {"2025-01-02T24:00:00Z", base - 3 * 3600 - 4 * 60 - 5 + 86'400}, // not range-checked
        {"2025-01-02", std::nullopt},
        {"2025-01-02t03:04:05Z", std::nullopt},
        {"2025-01-02T03:04:5Z", std::nullopt},
        {"2025/01/02T03:04:05Z", std::nullopt},
        {"", std::nullopt},
        {"２025-01-02T03:04:05Z", std::nullopt},
    };
    for (const auto& c : cases) {
        auto parsed = TimeParsing::iso8601UTC(c.text);
        ASSERT_EQ(parsed.has_value(), c.seconds.has_value()) << c.text;
        if (parsed) {
            // DOUBLE_EQ allows a few ULPs, because fractions such as 0.123 have no exact binary
            // form.
            EXPECT_DOUBLE_EQ(parsed->secondsSince1970(), *c.seconds) << c.text;
        }
    }
}

TEST(TimeParsing, CivilDays) {
    EXPECT_EQ(TimeParsing::civilToEpochDays(1970, 1, 1), 0);
    EXPECT_EQ(TimeParsing::civilToEpochDays(2000, 3, 1), 11017);
    // Days before the epoch count down as negatives, so the day before gives -1 and far earlier
    // dates keep counting back.
    EXPECT_EQ(TimeParsing::civilToEpochDays(1969, 12, 31), -1);
    EXPECT_EQ(TimeParsing::civilToEpochDays(2024, 2, 29), 19782);
    EXPECT_EQ(TimeParsing::civilToEpochDays(1600, 1, 1), -135140);
}

} // namespace
} // namespace brimwell
