/*
 * Checks the session detail texts and the week chart's tooltip. The detail side covers cap figures
 * by cap basis, the model-mix breakdown, the week-cost line and the plain-text summary. The
 * tooltip side covers session and curve bodies. Sessions come from the bar fixture and weeks from
 * capWeek, and times are formatted in UTC through the same TimeText helpers the expected strings
 * use.
 */
#include "RavenmoorApp/Logic/SessionDetail.hpp"
#include "RavenmoorApp/Logic/ChartTooltip.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "ChartFixtures.hpp"
#include "UsageEngine/TimeText.hpp"

namespace brimwell {
namespace {

using namespace testing;

TEST(SessionDetail, CapFigures) {
    struct Case {
        double fill;
        SessionCapBasis basis;
        std::optional<std::string> longForm;
        std::string shortForm;
    };
    // A live gauge clamps 1.3 to 100%. A learned scale marks the figure approximate and, from
    // 1.06, says over cap instead. Shares print as whole percent, so 0.125 reads 13%. An
    // uncalibrated cap has no long form and a dash as its short form.
    const Case cases[] = {
        {1.3, SessionCapBasis::liveGauge, "100% of the 5h cap", "100% of cap"},
        {0.125, SessionCapBasis::ownCeiling, "13% of the 5h cap", "13% of cap"},
        {1.04, SessionCapBasis::learnedScale, "\u2248104% of the 5h cap", "104% of cap"},
        {1.05, SessionCapBasis::learnedScale, "\u2248105% of the 5h cap", "105% of cap"},
        {1.06, SessionCapBasis::learnedScale, "over cap on this estimate", "over cap"},
        {0.5, SessionCapBasis::uncalibrated, std::nullopt, "\u2014"},
    };
    for (const auto& c : cases) {
        const auto b = bar(0, 5, c.fill, {}, c.basis);
        EXPECT_EQ(SessionDetail::capText(b), c.longForm) << c.fill;
        EXPECT_EQ(SessionDetail::capCompact(b), c.shortForm) << c.fill;
    }
}

TEST(SessionDetail, MixBreakdownFoldsSortsAndDrops) {
    // Haiku and other fold into the other bucket (0.2 + 0.2 = 0.4), which sorts ahead of Sonnet's
    // 0.3; Opus at 0.004 is dropped, leaving two entries.
    auto b = bar(0, 5, 1, {{ModelClass::opus, 0.004}, {ModelClass::sonnet, 0.3}, {ModelClass::haiku, 0.2},
                           {ModelClass::other, 0.2}});
    auto mix = SessionDetail::mixBreakdown(b);
    ASSERT_EQ(mix.size(), 2u);
    EXPECT_EQ(mix[0].bucket, ChartBucket::other);
    EXPECT_NEAR(mix[0].share, 0.4, 1e-12);
    EXPECT_EQ(mix[1].bucket, ChartBucket::sonnet);

    b.byModelClass = {{ModelClass::sonnet, 0.5}, {ModelClass::fable, 0.5}};
    mix = SessionDetail::mixBreakdown(b);
    ASSERT_EQ(mix.size(), 2u);
    EXPECT_EQ(mix[0].bucket, ChartBucket::fable); // equal shares keep the bucket order
}

TEST(SessionDetail, WeekCostAndPlainText) {
    // A 1.5 h bar at 0.5 fill on a learned scale, so the cap line reads approximate and carries
    // the estimate note.
    auto b = bar(0, 1.5, 0.5, {{ModelClass::opus, 0.75}, {ModelClass::sonnet, 0.25}}, SessionCapBasis::learnedScale);
    const struct {
        double cost;
        SeriesScale scale;
        const char* text;
    } costs[] = {
        {0.123, SeriesScale::capFraction, "12.3% of the week"},
        // A session that left the week short of its limit never reads as all of it.
        {0.9996, SeriesScale::capFraction, "99.9% of the week"},
        {1.0, SeriesScale::capFraction, "100.0% of the week"},
        {1.25, SeriesScale::capFraction, "125.0% of the week"},
        {0.5, SeriesScale::typicalWeeks, "0.50\u00D7 a typical week"},
    };
    for (const auto& c : costs) {
        // capFraction costs print as a percent with one decimal and are not clamped at 100%;
        // typicalWeeks costs print as a multiple with two decimals.
        b.weeklyCost = c.cost;
        EXPECT_EQ(SessionDetail::weekCost(b, c.scale), c.text) << c.cost;
    }

    // The summary starts with the start stamp and end clock, then the duration, then the week
    // cost, cap and mix, one per line.
    const std::string head = TimeText::shortStamp(b.start, utc()) + " \u2013 " + TimeText::clock(b.end, utc());
    EXPECT_EQ(SessionDetail::plainText(b, SeriesScale::typicalWeeks, utc()),
              head + "  \u00B7  1h 30m\n0.50\u00D7 a typical week\n\u224850% of the 5h cap \u2014 estimated from how much "
                     "a full cap usually costs\nOpus 75% \u00B7 Sonnet 25%");
    // With no calibration and no mix, the cap line becomes the no-gauge note and no mix line
    // follows.
    b.capBasis = SessionCapBasis::uncalibrated;
    b.byModelClass.clear();
    EXPECT_EQ(SessionDetail::plainText(b, SeriesScale::typicalWeeks, utc()),
              head + "  \u00B7  1h 30m\n0.50\u00D7 a typical week\nno gauge \u2014 session cap unknown");
}

// Every basis gets the same two rows; only the cap value and the footnote change. Among these
// cases, only learnedScale and uncalibrated carry a footnote.
TEST(ChartTooltip, SessionBody) {
    const auto s = capWeek();
    WeekChart::HoverTarget t;
    t.kind = WeekChart::HoverTarget::Kind::session;
    struct Case {
        SessionCapBasis basis;
        bool current;
        const char* cap;
        std::optional<std::string> footnote;
    };
    const Case cases[] = {
        {SessionCapBasis::uncalibrated, false, "unknown", "no gauge \u2014 session cap unknown"},
        {SessionCapBasis::learnedScale, true, "\u224860% of the 5h cap", "estimated from how much a full cap usually costs"},
        {SessionCapBasis::ownCeiling, false, "60% of the 5h cap", std::nullopt},
        {SessionCapBasis::liveGauge, true, "60% of the 5h cap", std::nullopt},
    };
    for (const auto& c : cases) {
        t.session = bar(10, 15, 0.6, {{ModelClass::opus, 0.004}}, c.basis, c.current);
        const auto body = ChartTooltip::content(t, s, utc());
        EXPECT_EQ(body.running, c.current);
        EXPECT_EQ(body.subtitle, "5h");
        ASSERT_EQ(body.rows.size(), 2u);
        EXPECT_EQ(body.rows[0], (ChartTooltip::Row{"Cost of week", "6.0% of the week", true}));
        EXPECT_EQ(body.rows[1], (ChartTooltip::Row{"Session cap", c.cap, false}));
        EXPECT_EQ(body.footnote, c.footnote);
        EXPECT_TRUE(body.mix.empty()); // every share at or below 0.005
    }
}

// At t equal to now the body shows used, typical week and elapsed; one second later it switches to
// the forecast subtitle and a Projected row. With no forecast and no norm, only the elapsed row is
// left.
TEST(ChartTooltip, CurveBody) {
    auto s = capWeek(0.9);
    WeekChart::HoverTarget t;
    t.kind = WeekChart::HoverTarget::Kind::curve;
    t.at = s.now;
    auto body = ChartTooltip::content(t, s, utc());
    EXPECT_EQ(body.subtitle, "burned so far");
    ASSERT_EQ(body.rows.size(), 3u);
    EXPECT_EQ(body.rows[0], (ChartTooltip::Row{"Used", "50%", true}));
    EXPECT_EQ(body.rows[1], (ChartTooltip::Row{"Typical week", "45%", false}));
    EXPECT_EQ(body.rows[2], (ChartTooltip::Row{"Week elapsed", "50%", false}));

    t.at = s.now + 1;
    body = ChartTooltip::content(t, s, utc());
    EXPECT_EQ(body.subtitle, "forecast");
    EXPECT_EQ(body.subtitleKind, ChartTooltip::Content::Subtitle::forecast);
    EXPECT_EQ(body.rows[0].label, "Projected");

    s.forecastLikely.clear();
    s.norm.basis = WeeklyNorm::Basis::none;
    body = ChartTooltip::content(t, s, utc());
    ASSERT_EQ(body.rows.size(), 1u);
    EXPECT_EQ(body.rows[0].label, "Week elapsed");

    // A window of zero length has no share for t, so even the elapsed row goes.
    s.windowEnd = s.windowStart;
    EXPECT_TRUE(ChartTooltip::content(t, s, utc()).rows.empty());

    // No reset known: the engine spans the week back from now, which is no share elapsed.
    s = capWeek(0.9);
    s.windowStart = s.now - 7 * 86400;
    s.windowEnd = s.now;
    // With windowEnd at now, a hover a day back still has rows, but none is the elapsed share.
    t.at = s.now - 86400;
    body = ChartTooltip::content(t, s, utc());
    ASSERT_FALSE(body.rows.empty());
    EXPECT_NE(body.rows.back().label, "Week elapsed");
}

TEST(ChartTooltip, ValueText) {
    // Multiples print with two decimals and a ×, cap fractions as whole percent with 0.675
    // rounding to 68%, and NaN as a dash.
    EXPECT_EQ(ChartTooltip::formatValue(1.234, SeriesScale::typicalWeeks), "1.23\u00D7");
    EXPECT_EQ(ChartTooltip::formatValue(0.675, SeriesScale::capFraction), "68%");
    EXPECT_EQ(ChartTooltip::formatValue(std::nan(""), SeriesScale::capFraction), "\u2014");
}

} // namespace
} // namespace brimwell
