#include "UsageEngine/ForecastShape.hpp"

#include "UsageEngine/ForecastTuning.hpp"

#include "EngineTestSupport.hpp"

using namespace brimwell;
using namespace brimwell::testing;

namespace {

constexpr double kWeek = 604'800.0;

// A uniform week in New York and a window of one week whose typical total is 1 (100 log
// units at a scale of 0.01).
struct Fixture {
    platform::TimeZone zone = newYork();
    Baseline baseline{std::vector<double>(168, 1.0 / 168), newYork()};
    WeeklyNorm norm{100, {90, 110}, WeeklyNorm::Basis::mean, 1.3, 0.8};
    Date start = at(newYork(), 2026, 5, 3);
    Date end = start + kWeek;

    // The shape at a given typical share elapsed, with use so far `ratio` times typical.
    std::optional<ForecastShape> shapeAt(double share, double ratio, double shrinkage,
                                    std::optional<std::vector<SeriesPoint>> actual = std::nullopt) const {
        Date now = start + share * kWeek;
        return ForecastShape::make(baseline, norm, 0.01, start, end, now, ratio * share, actual,
                                   ForecastTuning::defaultRecencyHalfLife, shrinkage);
    }
};

TEST(ForecastShape, NoShapeWithoutATypicalTotalOrElapsedShare) {
    Fixture f;
    Date now = f.start + kDay;
    EXPECT_FALSE(ForecastShape::make(f.baseline, WeeklyNorm::empty(), 1, f.start, f.end, now, 0.1, std::nullopt,
                                     std::nullopt, 0));
    EXPECT_FALSE(ForecastShape::make(f.baseline, f.norm, 1e-11, f.start, f.end, now, 0.1, std::nullopt, std::nullopt,
                                     0));
    EXPECT_FALSE(ForecastShape::make(f.baseline, f.norm, 0.01, f.start, f.start, now, 0.1, std::nullopt,
                                     std::nullopt, 0));
    EXPECT_FALSE(ForecastShape::make(f.baseline, f.norm, 0.01, f.start, f.end, f.start, 0, std::nullopt,
                                     std::nullopt, 0));
    // A baseline with no share in the hours elapsed so far.
    std::vector<double> late(168, 0.0);
    late[100] = 1;
    Baseline quietSunday(late, f.zone);
    EXPECT_FALSE(ForecastShape::make(quietSunday, f.norm, 0.01, f.start, f.end, now, 0.1, std::nullopt,
                                     std::nullopt, 0));
}

TEST(ForecastShape, IntensityShrinksTowardOneEarlyInTheWindow) {
    Fixture f;
    struct Case {
        double share, shrinkage, intensity;
        bool meaningful;
    };
    const Case cases[] = {
        {0.10, 0, 2.0, true},
        {0.02, 0, 1.4, false},
        {0.10, 1, 1.1, false},    // w = min(0.1^1, 1)
        {0.10, 0.5, 1 + std::sqrt(0.1), false},
        // A negative shrinkage acts like 0 (base^negative >= 1, so the ramp decides); it
        // never scales the raw ratio by (shrinkage + 1).
        {0.10, -0.5, 2.0, true},
        {0.02, -0.5, 1.4, false},
    };
    for (const Case& c : cases) {
        auto shape = f.shapeAt(c.share, 2.0, c.shrinkage);
        ASSERT_TRUE(shape);
        EXPECT_NEAR(shape->rawIntensity, 2.0, 1e-9);
        EXPECT_NEAR(shape->intensity, c.intensity, 1e-9) << c.share << " " << c.shrinkage;
        EXPECT_EQ(shape->isMeaningful, c.meaningful);
        EXPECT_EQ(shape->typicalTotal, 1.0);
        EXPECT_EQ(shape->coneHigh, 1.3);
        EXPECT_EQ(shape->coneLow, 0.8);
        EXPECT_EQ(shape->cumulativeShare.size(), 169u);
    }
}

TEST(ForecastShape, RecencyWeightsRecentSteps) {
    Fixture f;
    double share = 0.5;
    Date now = f.start + share * kWeek;
    // Two day-long steps: an old one at the typical pace, the last one at triple pace.
    std::vector<SeriesPoint> actual{{now - 2 * kDay, 0}, {now - kDay, kDay / kWeek}, {now, 4 * kDay / kWeek}};
    auto shape = f.shapeAt(share, 1.0, 0, actual);
    ASSERT_TRUE(shape);
    double e = std::exp(-1.0);
    EXPECT_NEAR(shape->rawIntensity, (1 * e + 3 * 1) / (e + 1), 1e-9);
    // Expected steps that add up to nothing leave the plain ratio.
    std::vector<SeriesPoint> still{{now - 10, 0}, {now - 10, 0.4}};
    auto plain = f.shapeAt(share, 1.5, 0, still);
    ASSERT_TRUE(plain);
    EXPECT_NEAR(plain->rawIntensity, 1.5, 1e-9);
}

TEST(ForecastShape, ShareLookup) {
    Date t = Date::since1970(1'780'000'000);
    std::vector<SeriesPoint> curve{{t, 0}, {t + kHour, 0.2}, {t + kHour, 0.3}, {t + 2 * kHour, 0.5}};
    struct Case {
        double at;
        double share;
    };
    const Case cases[] = {{-10, 0}, {0, 0}, {0.5 * kHour, 0.1}, {kHour, 0.2}, {1.5 * kHour, 0.4},
                          {2 * kHour, 0.5}, {9 * kHour, 0.5}};
    for (const Case& c : cases) EXPECT_NEAR(ForecastShape::share(curve, t + c.at), c.share, 1e-12) << c.at;
    EXPECT_EQ(ForecastShape::share({}, t), 0);
}

TEST(ForecastShape, ProjectionAndCrossing) {
    Fixture f;
    auto shape = f.shapeAt(0.5, 1.6, 0);
    ASSERT_TRUE(shape);
    Date now = f.start + 0.5 * kWeek;
    double used = 0.8;
    double sNow = shape->share(now);
    EXPECT_EQ(shape->projected(used, sNow, now - kDay), used);
    EXPECT_NEAR(shape->projected(used, sNow, f.end), 0.8 + 1.6 * 0.5, 1e-9);
    // 1.6 x 1 x (s - 0.5) = 0.2 -> s = 0.625.
    auto crossing = shape->crossing(used, sNow, 1.0, now);
    ASSERT_TRUE(crossing);
    EXPECT_NEAR(*crossing - f.start, 0.625 * kWeek, 1e-3);
    // Already at the level: `after`, whatever k.
    EXPECT_EQ(shape->crossing(1.0, sNow, 1.0, now, 0.0), now);
    EXPECT_FALSE(shape->crossing(0.5, sNow, 1.0, now, 0.0));
    // A target share beyond the window's end: never.
    EXPECT_FALSE(shape->crossing(0.1, sNow, 1.0, now, 1.0));
    // A crossing inside a step that began before `after` is raised to `after`.
    Date mid = now + 0.5 * kHour;
    auto raised = shape->crossing(used, sNow, 1.0, mid, 1e12);
    ASSERT_TRUE(raised);
    EXPECT_EQ(*raised, mid);
}

} // namespace
