/*
 * Covers PaceRailsModel's reading of a tokens share against a time share: the pace colour, percent
 * texts, the burn-rate ratio with its labels, the overspend phrase, the split of a rail's fill at
 * a gate, and where the time scale's labels and now mark go. An unknown share arrives as NaN, and
 * the tests check that it shows up as a dash, an empty phrase or unknown wording, never as a
 * made-up number.
 */
#include "RavenmoorApp/Logic/PaceRailsModel.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace brimwell {
namespace {

// One row of the readings table: the input shares, the expected severity, the texts for both
// shares, the ratio text with its colour, and the overspend phrase, which is empty where none
// shows.
struct ReadingCase {
    double tokens;
    double time;
    Severity level;
    const char* tokensText;
    const char* timeText;
    const char* ratio;
    Severity ratioColour;
    const char* overspend;
};

TEST(PaceRailsModel, ReadingsTable) {
    // Ratios by case: 0.52/0.5 is 1.04, still green, yet it carries "2% overspent", while 0.51
    // carries no phrase. 0.625/0.5 = 1.25 stays amber, 1.3/0.9 ≈ 1.44 turns red, and 1.2/0.1 = 12
    // is capped at 9.9. The warm-up case 0.05/0.03 reads 1.0 green but keeps its phrase.
    const ReadingCase cases[] = {
        {0.4, 0.5, Severity::green, "40%", "50%", "0.8", Severity::green, ""},
        {0.6, 0.5, Severity::amber, "60%", "50%", "1.2", Severity::amber, "10% overspent"},
        {0.52, 0.5, Severity::green, "52%", "50%", "1.0", Severity::green, "2% overspent"},
        {0.51, 0.5, Severity::green, "51%", "50%", "1.0", Severity::green, ""},
        {0.05, 0.03, Severity::green, "5%", "3%", "1.0", Severity::green, "2% overspent"},
        {1.3, 0.9, Severity::red, "130%", "90%", "1.4", Severity::red, "40% overspent"},
        {0.05, 0.5, Severity::green, "5%", "50%", "0.1", Severity::green, ""},
        {1.2, 0.1, Severity::red, "120%", "10%", "9.9", Severity::red, "110% overspent"},
        {0.426, 0.5, Severity::green, "43%", "50%", "0.9", Severity::green, ""},
        {0.625, 0.5, Severity::amber, "63%", "50%", "1.2", Severity::amber, "13% overspent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tokens << " / " << c.time);
        EXPECT_EQ(PaceRailsModel::level(c.tokens, c.time), c.level);
        EXPECT_EQ(PaceRailsModel::percent(c.tokens), c.tokensText);
        EXPECT_EQ(PaceRailsModel::percent(c.time), c.timeText);
        const auto ratio = PaceRailsModel::ratio(c.tokens, c.time);
        EXPECT_EQ(ratio.text, c.ratio);
        EXPECT_EQ(ratio.colour, c.ratioColour);
        EXPECT_EQ(PaceRailsModel::overspendPhrase(c.tokens, c.time), c.overspend);
    }
}

TEST(PaceRailsModel, RatioTexts) {
    const auto warm = PaceRailsModel::ratio(0.05, 0.03);
    EXPECT_EQ(warm.accessibilityLabel, "Burn rate 1.0 times, On pace");
    // The warm-up help opens with the time share at one decimal.
    EXPECT_EQ(warm.help.substr(0, 9), "Only 3.0%");
    EXPECT_EQ(PaceRailsModel::ratio(0.7, 0.5).accessibilityLabel, "Burn rate 1.4 times, Overusing");
    // A negative tokens share prints a ratio of 0.0 rather than a negative one.
    EXPECT_EQ(PaceRailsModel::ratio(-0.1, 0.5).text, "0.0");
}

TEST(PaceRailsModel, RailsAccessibilityLabel) {
    EXPECT_EQ(PaceRailsModel::accessibilityLabel(0.426, 0.5), "43% of tokens spent against 50% of the window");
    EXPECT_EQ(PaceRailsModel::accessibilityLabel(1.3, 0.9), "130% of tokens spent against 90% of the window");
    // An infinite share keeps the sentence with a dash for its number, while NaN below switches
    // that side to the "unknown" wording.
    EXPECT_EQ(PaceRailsModel::accessibilityLabel(std::numeric_limits<double>::infinity(), 0.5),
              "\u2014% of tokens spent against 50% of the window");
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(PaceRailsModel::accessibilityLabel(unknown, 0.5), "Tokens spent unknown, 50% of the window");
    EXPECT_EQ(PaceRailsModel::accessibilityLabel(0.426, unknown), "43% of tokens spent, time of the window unknown");
}

TEST(PaceRailsModel, NonFiniteInputsDrawSomething) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(PaceRailsModel::percent(nan), "\u2014");
    EXPECT_EQ(PaceRailsModel::overspendPhrase(nan, 0.5), "");
    EXPECT_EQ(PaceRailsModel::railFill(nan, 0.5, 200), (PaceRailsModel::RailFill{0, 0}));
}

TEST(PaceRailsModel, AnUnknownShareReadsAsUnknown) {
    // A window whose reset is not known has no share of its time elapsed; one whose limit is
    // not known, no share of its cap spent. Either leaves the burn rate unknown.
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    // The one ratio every unknown input must produce: a dash, green, an "unknown" label and empty
    // help.
    const PaceRailsModel::Ratio unknownRate{"\u2014", Severity::green, "Burn rate unknown", ""};
    EXPECT_FALSE(PaceRailsModel::hasNow(unknown));
    EXPECT_TRUE(PaceRailsModel::hasNow(1.0));
    EXPECT_EQ(PaceRailsModel::ratio(0.4, unknown), unknownRate);
    EXPECT_EQ(PaceRailsModel::ratio(unknown, 0.5), unknownRate);
    EXPECT_FALSE(PaceRailsModel::rateKnown(unknown, 0.5));
    EXPECT_TRUE(PaceRailsModel::rateKnown(0.4, 0.5));
    EXPECT_EQ(PaceRailsModel::tokensPercent(unknown), "\u2014");
    EXPECT_EQ(PaceRailsModel::overspendPhrase(unknown, 0.5), "");
    EXPECT_EQ(PaceRailsModel::percent(unknown), "\u2014");
    EXPECT_EQ(PaceRailsModel::overspendPhrase(0.4, unknown), "");
    EXPECT_EQ(PaceRailsModel::railFill(unknown, std::nullopt, 200), (PaceRailsModel::RailFill{0, 0}));
    // An unknown gate behaves like no gate: 0.4 of 200 gives 80 for both parts.
    EXPECT_EQ(PaceRailsModel::railFill(0.4, unknown, 200), (PaceRailsModel::RailFill{80, 80}));
    // An unknown time share places the mark at the middle (100 of 200) and sets both flags.
    EXPECT_EQ(PaceRailsModel::timeScale(unknown, 200), (PaceRailsModel::TimeScale{true, true, 100}));
}

TEST(PaceRailsModel, RailFillTable) {
    using Fill = PaceRailsModel::RailFill;
    // The first part of the expected fill ends at the gate when the share is past it, and the
    // second is the full fill, both on a 200-point rail. For example, 0.6 with gate 0.5 gives 100
    // and 120.
    struct Case {
        double fraction;
        std::optional<double> gate;
        Fill expected;
    } cases[] = {
        {0.4, 0.5, {80, 80}},            // under the gate: plain only
        {0.6, 0.5, {100, 120}},          // past it: cyan to the gate, hot to the fill
        {1.3, 0.9, {180, 200}},          // the fill clamps to the rail
        {0.05, 0.03, {6, 10}},           // the warm-up still turns hot past the gate
        {0.0, 0.5, {0, 0}},
        {0.5, 0.5, {100, 100}},          // exactly on the gate is not past it
        {0.5, std::nullopt, {100, 100}}, // the session rail has no gate
        {-0.2, std::nullopt, {0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PaceRailsModel::railFill(c.fraction, c.gate, 200), c.expected) << c.fraction;
    }
}

TEST(PaceRailsModel, TimeScaleLabels) {
    using Scale = PaceRailsModel::TimeScale;
    // The mark's x is time × 200 kept within 14 to 186: 0.05 gives 10, raised to 14, and 0.95
    // gives 190, lowered to 186. The first flag is false at 0.2 and below; the second is false at
    // 0.95 and above.
    struct Case {
        double time;
        Scale expected;
    } cases[] = {
        {0.2, {false, true, 40}},
        {0.05, {false, true, 14}},
        {0.95, {true, false, 186}},
        {0.5, {true, true, 100}},
        {0.31, {true, true, 62}},
        {1.4, {true, false, 186}},
        {-1, {false, true, 14}},
    };
    for (const auto& c : cases) EXPECT_EQ(PaceRailsModel::timeScale(c.time, 200), c.expected) << c.time;
    EXPECT_EQ(PaceRailsModel::nowLineHeight(12, 7, true), 41);
    EXPECT_EQ(PaceRailsModel::nowLineHeight(12, 7, false), 37);
    EXPECT_EQ(PaceRailsModel::nowX(0.25, 200), 50);
}

} // namespace
} // namespace brimwell
