/*
 * Checks the enums around verdicts, covering allCases order, rawValue text and fromRawValue
 * parsing for Consequence and Severity, and Severity's ordering. It also checks equality for
 * Confidence, Projection and WindowState.
 */
#include "UsageModel/Projection.hpp"
#include "UsageModel/Verdict.hpp"
#include "UsageModel/WindowState.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace brimwell {
namespace {

const Date t0 = Date::since1970(1'765'000'000);

TEST(Verdict, RawTextsInOrder) {
    const struct {
        Consequence c;
        const char* raw;
    } consequences[] = {{Consequence::fine, "fine"},
                        {Consequence::sessionPause, "sessionPause"},
                        {Consequence::downgradeToSonnet, "downgradeToSonnet"},
                        {Consequence::lockout, "lockout"}};
    // The assert stops the loop from indexing allCases past its end if the case counts differ.
    ASSERT_EQ(allCases<Consequence>().size(), std::size(consequences));
    for (std::size_t i = 0; i < std::size(consequences); ++i) {
        EXPECT_EQ(allCases<Consequence>()[i], consequences[i].c);
        EXPECT_EQ(rawValue(consequences[i].c), consequences[i].raw);
        EXPECT_EQ(fromRawValue<Consequence>(consequences[i].raw), consequences[i].c);
    }
    EXPECT_EQ(allCases<Severity>(), (std::array{Severity::green, Severity::amber, Severity::red}));
    EXPECT_EQ(fromRawValue<Severity>("amber"), Severity::amber);
    // Parsing is exact: a change of case or a leading space gives nullopt, and a raw text of one
    // enum is not accepted by the other.
    for (const char* miss : {"Lockout", "LOCKOUT", "", " lockout", "Green"}) {
        EXPECT_EQ(fromRawValue<Consequence>(miss), std::nullopt) << miss;
        EXPECT_EQ(fromRawValue<Severity>(miss), std::nullopt) << miss;
    }
}

// Severity compares by its declared rank, green below amber below red, through all the relational
// operators.
TEST(Verdict, SeverityOrdersByRank) {
    EXPECT_LT(Severity::green, Severity::amber);
    EXPECT_LT(Severity::amber, Severity::red);
    EXPECT_LT(Severity::green, Severity::red);
    EXPECT_FALSE(Severity::amber < Severity::amber);
    EXPECT_GE(Severity::red, Severity::amber);
    EXPECT_LE(Severity::green, Severity::green);
}

TEST(WindowState, ConfidenceAndEquality) {
    // unknown() is not confident, has an empty optional and 0.5 in its last field; an engaged 0.0
    // is not the same as an empty optional.
    EXPECT_EQ(Confidence::unknown(), (Confidence{false, std::nullopt, 0.5}));
    EXPECT_NE(Confidence::unknown(), (Confidence{false, 0.0, 0.5}));

    const Projection likely{WindowKind::weeklyAll, std::nullopt, t0, 1.2, true};
    auto unlikely = likely;
    unlikely.likelyEmpty.reset();
    // Resetting likelyEmpty from true makes the projections unequal, so the optional's presence
    // counts in equality.
    EXPECT_NE(likely, unlikely);

    WindowState state{WindowKind::session5h, 0.4, t0, t0 + 18'000, 0.5, 0.5, 0.8, Confidence::unknown()};
    EXPECT_EQ(state, state);
    state.used = std::numeric_limits<double>::quiet_NaN();
    const auto copy = state;
    // A NaN usage makes the state differ from its copy, because the double is compared by value.
    EXPECT_NE(state, copy);
}

} // namespace
} // namespace brimwell
