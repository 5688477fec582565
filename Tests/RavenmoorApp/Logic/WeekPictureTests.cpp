/*
 * Checks the rules WeekPicture applies to a WeekSeries: which tint a week's chart takes, which
 * model buckets its legend lists and in what order, and how exported picture files are named. Each
 * test builds a bare WeekSeries and sets only the fields the rule reads.
 */
#include "RavenmoorApp/Logic/WeekPicture.hpp"

#include <gtest/gtest.h>

namespace brimwell {
namespace {

TEST(WeekPicture, TintFollowsTheLandingAgainstTheLimit) {
    using T = WeekPicture::Tint;
    struct Case {
        SeriesScale scale;
        std::optional<double> limit;
        double landing;
        T tint;
        // Stays 0 in every case except the last two, where 1.0 used now turns a landing that would
        // read warn into crit.
        double usedNow = 0;
    };
    const Case cases[] = {
        {SeriesScale::capFraction, 1.0, 0.5, T::good},
        {SeriesScale::capFraction, 1.0, 0.9499, T::good},
        {SeriesScale::capFraction, 1.0, 0.95, T::warn},
        {SeriesScale::capFraction, 1.0, 1.05, T::warn},
        {SeriesScale::capFraction, 1.0, 1.0501, T::crit},
        {SeriesScale::capFraction, 2.0, 2.0, T::warn},
        {SeriesScale::capFraction, 2.0, 1.5, T::good},
        {SeriesScale::capFraction, 0.0, 0.5, T::crit}, // a zero limit divides by 1e-9
        {SeriesScale::capFraction, std::nullopt, 1.2, T::crit},
        {SeriesScale::capFraction, std::nullopt, 0.96, T::warn},
        {SeriesScale::typicalWeeks, std::nullopt, 0.1, T::warn},
        {SeriesScale::typicalWeeks, 1.0, 3.0, T::warn},
        // A week at its cap has run out, even where the forecast adds nothing.
        {SeriesScale::capFraction, 1.0, 1.0, T::crit, 1.0},
        {SeriesScale::capFraction, 1.0, 0.999, T::warn, 0.999},
    };
    for (const auto& c : cases) {
        WeekSeries series;
        series.scale = c.scale;
        series.limitLevel = c.limit;
        series.coneLikelyEnd.used = c.landing;
        series.usedNow = c.usedNow;
        EXPECT_EQ(WeekPicture::tint(series), c.tint) << c.landing;
    }
}

// Haiku and other share one bucket, and buckets merge across bars. Shares of zero or below add
// nothing. The order is opus, fable, sonnet, other, whatever order the bars give.
TEST(WeekPicture, TheLegendNamesTheBucketsOfTheSessionBars) {
    const auto bar = [](std::map<ModelClass, double> mix) {
        SessionBar b;
        b.byModelClass = std::move(mix);
        return b;
    };
    struct Case {
        std::vector<SessionBar> bars;
        std::vector<ChartBucket> legend;
    };
    const Case cases[] = {
        {{}, {}},
        {{bar({{ModelClass::haiku, 0.4}})}, {ChartBucket::other}},
        {{bar({{ModelClass::other, 0.1}, {ModelClass::haiku, 0.2}})}, {ChartBucket::other}},
        {{bar({{ModelClass::sonnet, 0.5}}), bar({{ModelClass::opus, 0.3}, {ModelClass::fable, 0.0}})},
         {ChartBucket::opus, ChartBucket::sonnet}},
        {{bar({{ModelClass::haiku, 1}, {ModelClass::fable, 1}, {ModelClass::sonnet, 1}, {ModelClass::opus, 1}})},
         {ChartBucket::opus, ChartBucket::fable, ChartBucket::sonnet, ChartBucket::other}},
        {{bar({{ModelClass::opus, -0.2}})}, {}},
    };
    for (const auto& c : cases) {
        WeekSeries series;
        series.sessions = c.bars;
        EXPECT_EQ(WeekPicture::legendBuckets(series), c.legend);
    }
    EXPECT_EQ(WeekPicture::legendLabel(ChartBucket::other), "Haiku & other");
    EXPECT_EQ(WeekPicture::legendLabel(ChartBucket::fable), "Fable");
}

// Names follow week-<view>-<appearance>.png, and only the exact lowercase "over" view shows the
// what-if choice.
TEST(WeekPicture, FileNamesAndTheWhatIfChoice) {
    EXPECT_EQ(WeekPicture::fileName("over", "light"), "week-over-light.png");
    EXPECT_EQ(WeekPicture::fileName("live", "dark"), "week-live-dark.png");
    EXPECT_TRUE(WeekPicture::showsWhatIfChoice("over"));
    EXPECT_FALSE(WeekPicture::showsWhatIfChoice("live"));
    EXPECT_FALSE(WeekPicture::showsWhatIfChoice("Over"));
}

} // namespace
} // namespace brimwell
