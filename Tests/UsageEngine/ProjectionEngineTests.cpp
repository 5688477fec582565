/*
 * Tests ProjectionEngine::project in four input modes: rate-based linear projection, bottom-up
 * forecast curves, composite per-model components, and a cumulative-share forecast shape. Helpers
 * fix the clock at kNow and fill the unused arguments, so each test exercises one mode. Each check
 * covers the likely and earliest empty dates as second offsets from kNow, the fraction reached at
 * reset, and whether a breach before reset is flagged. The bottom-up helper also passes rates, a
 * shape and a composite, and the expected values show that none of these affect the result.
 */
#include "UsageEngine/ProjectionEngine.hpp"

#include "EngineTestSupport.hpp"

#include <limits>

using namespace brimwell;
using namespace brimwell::testing;

namespace {

// Every expected date is written as a second offset from this instant, and results are compared as
// Date minus kNow.
const Date kNow = Date::since1970(1'780'000'000);

// Passes no shape, composite or bottom-up forecast, so only the three rates and elapsed decide the
// projection.
Projection linear(double used, std::optional<Date> resetsAt, double recent, double baseline, double fast,
                  double elapsed) {
    return ProjectionEngine::project(WindowKind::session5h, used, kNow, resetsAt, recent, baseline, fast,
                                     std::nullopt, 0, std::nullopt, elapsed, std::nullopt);
}

TEST(ProjectionEngine, LinearTable) {
    const double nan = std::nan("");
    struct Case {
        const char* name;
        double used;
        std::optional<double> resetIn;
        double recent, baseline, fast, elapsed;
        std::optional<double> likelyIn, earliestIn;
        double endFraction;
        bool breach;
    };
    // Worked row, "blended rate": the likely rate is the mean of recent and baseline, 2e-4, so 0.5
    // remaining takes 2500 s; the fast rate 5e-4 gives earliest 1000 s. "no rates" and "NaN rates"
    // project with a 1e-12 floor rate. In "slow fast rate", earliest is held at likely (500 s)
    // rather than moving later. In "reset at the crossing", reaching 1.0 exactly at the reset is
    // no breach.
    const Case cases[] = {
        {"over the limit", 1.2, 2 * kDay, 1e-6, 1e-6, 0, 0.5, 0.0, 0.0, 1.2 + 1e-6 * 2 * kDay, true},
        {"blended rate", 0.5, 4 * kHour, 1e-4, 3e-4, 5e-4, 0.5, 2500, 1000, 0.5 + 2e-4 * 4 * kHour, true},
        {"under 10 % used", 0.09, kHour, 1e-3, 1e-3, 1e-3, 0.5, 910, 910, 0.09 + 3.6, false},
        {"under 5 % elapsed", 0.5, kHour, 1e-3, 1e-3, 1e-3, 0.04, 500, 500, 0.5 + 3.6, false},
        {"at the limit under 5 % elapsed", 1.0, 4 * kHour, 1e-3, 1e-3, 1e-3, 0.04, 0.0, 0.0, 1.0 + 14.4, true},
        {"no rates", 0.5, kHour, 0, 0, 0, 0.5, std::nullopt, std::nullopt, 0.5 + 1e-12 * kHour, false},
        {"no reset", 0.5, std::nullopt, 1e-3, 1e-3, 2e-3, 0.5, 500, 250, 0.5, false},
        {"slow fast rate", 0.5, kDay, 1e-3, 1e-3, 1e-9, 0.5, 500, 500, 0.5 + 86.4, true},
        {"NaN rates", 0.5, kHour, nan, 1e-3, nan, 0.5, std::nullopt, std::nullopt, 0.5 + 1e-12 * kHour, false},
        {"reset at the crossing", 0.5, 500, 1e-3, 1e-3, 1e-3, 0.5, 500, 500, 1.0, false},
    };
    for (const Case& c : cases) {
        std::optional<Date> reset;
        // Rows with no resetIn leave the reset absent, and endFraction then stays at used.
        if (c.resetIn) reset = kNow + *c.resetIn;
        Projection p = linear(c.used, reset, c.recent, c.baseline, c.fast, c.elapsed);
        EXPECT_EQ(p.window, WindowKind::session5h);
        // ASSERT stops this case on a presence mismatch, so the dereferences below never touch an
        // empty optional.
        ASSERT_EQ(p.likelyEmpty.has_value(), c.likelyIn.has_value()) << c.name;
        ASSERT_EQ(p.earliestEmpty.has_value(), c.earliestIn.has_value()) << c.name;
        if (c.likelyIn) {
            EXPECT_NEAR(*p.likelyEmpty - kNow, *c.likelyIn, 1e-6) << c.name;
        }
        if (c.earliestIn) {
            EXPECT_NEAR(*p.earliestEmpty - kNow, *c.earliestIn, 1e-6) << c.name;
        }
        EXPECT_NEAR(p.endFraction, c.endFraction, 1e-9) << c.name;
        EXPECT_EQ(p.willBreachBeforeReset, c.breach) << c.name;
    }
}

// At a rate that uses up 0.5 in 10 s less than 400 days a date is given, and at 10 s more none is.
// The fast rate is 0, so only the likely path is probed.
TEST(ProjectionEngine, LinearHorizonIsFourHundredDays) {
    double remaining = 0.5;
    double justInside = remaining / (400 * kDay - 10);
    EXPECT_TRUE(linear(0.5, std::nullopt, justInside, justInside, 0, 0.5).likelyEmpty);
    double justOutside = remaining / (400 * kDay + 10);
    EXPECT_FALSE(linear(0.5, std::nullopt, justOutside, justOutside, 0, 0.5).likelyEmpty);
}

BottomUpForecast bottomUp(std::vector<SeriesPoint> curve, std::vector<SeriesPoint> high, double usedNow) {
    BottomUpForecast f;
    f.usedNow = usedNow;
    f.now = kNow;
    f.curve = std::move(curve);
    f.high = std::move(high);
    // The low curve copies the typical one. Only the typical and high curves are varied in these
    // tests.
    f.low = f.curve;
    return f;
}

Projection withBottomUp(const BottomUpForecast& f, std::optional<Date> reset) {
    // Rates, shape and composite are ignored when a bottom-up forecast is present.
    ForecastShape shape;
    // The shape and typical total of 100 would move the result if they were used. The expectations
    // below show they are not.
    shape.cumulativeShare = {{kNow, 0}, {kNow + kHour, 1}};
    shape.typicalTotal = 100;
    return ProjectionEngine::project(WindowKind::weeklyAll, 5, kNow, reset, 1, 1, 1, shape, 0, CompositeForecast{},
                                     1, f);
}

TEST(ProjectionEngine, BottomUp) {
    Date reset = kNow + 10 * kHour;
    // Both curves cross.
    auto both = withBottomUp(bottomUp({{kNow, 0.5}, {kNow + 2 * kHour, 1.5}}, {{kNow, 0.5}, {kNow + kHour, 1.5}}, 0.5),
                             reset);
    // The typical curve rises 0.5 to 1.5 over 2 h and crosses 1.0 halfway, at 1 h. The high curve
    // does the same over 1 h, so earliest is 0.5 h. endFraction is the curve's last value, 1.5.
    EXPECT_EQ(both.likelyEmpty, kNow + kHour);
    EXPECT_EQ(both.earliestEmpty, kNow + 0.5 * kHour);
    EXPECT_EQ(both.endFraction, 1.5);
    EXPECT_TRUE(both.willBreachBeforeReset);
    EXPECT_EQ(both.window, WindowKind::weeklyAll);

    // The high curve never reaches the limit while the typical one does: earliest falls
    // back to likely rather than staying absent.
    auto fallback = withBottomUp(
        bottomUp({{kNow, 0.5}, {kNow + 2 * kHour, 1.5}}, {{kNow, 0.5}, {kNow + 2 * kHour, 0.9}}, 0.5), reset);
    EXPECT_EQ(fallback.earliestEmpty, fallback.likelyEmpty);
    EXPECT_EQ(fallback.likelyEmpty, kNow + kHour);

    // Empty curves: no dates, the forecast's own use with or without a reset.
    for (std::optional<Date> r : {std::optional<Date>(reset), std::optional<Date>()}) {
        // With empty curves, endFraction is the forecast's own usedNow, 0.7.
        auto empty = withBottomUp(bottomUp({}, {}, 0.7), r);
        EXPECT_FALSE(empty.likelyEmpty);
        EXPECT_FALSE(empty.earliestEmpty);
        EXPECT_EQ(empty.endFraction, 0.7);
        EXPECT_FALSE(empty.willBreachBeforeReset);
    }

    // A crossing exactly at the reset is no breach.
    auto atReset = withBottomUp(bottomUp({{kNow, 0.5}, {reset, 1.0}}, {}, 0.5), reset);
    EXPECT_EQ(atReset.likelyEmpty, reset);
    EXPECT_FALSE(atReset.willBreachBeforeReset);
}

CompositeForecast::Component component(double used, double typical, double intensity) {
    ForecastShape shape;
    // Share is 0.5 at now and rises 0.25 an hour until it reaches 1 two hours later. Cones of 2
    // and 0.5 scale the high and low paths.
    shape.cumulativeShare = {{kNow - kHour, 0}, {kNow, 0.5}, {kNow + kHour, 0.75}, {kNow + 2 * kHour, 1}};
    shape.typicalTotal = typical;
    shape.intensity = intensity;
    shape.coneHigh = 2;
    shape.coneLow = 0.5;
    return {ModelBucket::sonnet, shape, used, 0.5};
}

TEST(ProjectionEngine, Composite) {
    Date reset = kNow + 2 * kHour;
    auto project = [&](const CompositeForecast& c, std::optional<Date> r) {
        return ProjectionEngine::project(WindowKind::weeklyAll, 99, kNow, r, 1, 1, 1, std::nullopt, 0, c, 1,
                                         std::nullopt);
    };
    // Likely rises 0.2 an hour from 0.6, high 0.4 an hour.
    CompositeForecast c{{component(0.6, 0.8, 1.0)}};
    // Typical total 0.8 times a share step of 0.25 an hour gives 0.2 an hour. From 0.6 that
    // reaches 1.0 at 2 h. The high cone of 2 doubles the rise, so 1.0 comes at 1 h.
    auto p = project(c, reset);
    EXPECT_NEAR(*p.likelyEmpty - kNow, 2 * kHour, 1e-6);
    EXPECT_NEAR(*p.earliestEmpty - kNow, kHour, 1e-6);
    EXPECT_NEAR(p.endFraction, 1.0, 1e-12);
    EXPECT_FALSE(p.willBreachBeforeReset); // reached exactly at the reset
    // Already at the limit: both dates now, a breach when the reset is later.
    CompositeForecast full{{component(0.7, 0.8, 1.0), component(0.3, 0.1, 1.0)}};
    // The two components' used values, 0.7 and 0.3, already sum to the limit.
    auto f = project(full, reset);
    EXPECT_EQ(f.likelyEmpty, kNow);
    EXPECT_EQ(f.earliestEmpty, kNow);
    EXPECT_TRUE(f.willBreachBeforeReset);
    EXPECT_NEAR(project(full, std::nullopt).endFraction, 1.0, 1e-12);
    // No components: nothing projected.
    EXPECT_EQ(project(CompositeForecast{}, reset), (Projection{WindowKind::weeklyAll, std::nullopt, std::nullopt, 0,
                                                               false}));
}

TEST(ProjectionEngine, Shape) {
    ForecastShape shape;
    shape.cumulativeShare = {{kNow - kHour, 0}, {kNow + kHour, 0.5}, {kNow + 3 * kHour, 1}};
    shape.typicalTotal = 1;
    shape.coneHigh = 2;
    // The lambda captures shape by reference, so each call overwrites its intensity before
    // projecting. Zero rates and no composite leave the shape path in charge.
    auto project = [&](double used, double intensity, double shareNow) {
        shape.intensity = intensity;
        return ProjectionEngine::project(WindowKind::weeklyOpus, used, kNow, kNow + 3 * kHour, 0, 0, 0, shape,
                                         shareNow, std::nullopt, 1, std::nullopt);
    };
    // Intensity 0 adds nothing: no dates, and endFraction stays at used.
    auto idle = project(0.5, 0, 0.25);
    EXPECT_FALSE(idle.likelyEmpty);
    EXPECT_FALSE(idle.earliestEmpty);
    EXPECT_EQ(idle.endFraction, 0.5);
    // used 0.6, k 1: target share 0.25 + 0.4 = 0.65 -> 1.6 h after the curve's 0.5 point.
    auto p = project(0.6, 1, 0.25);
    // Target share 0.65 lies between 0.5 at +1 h and 1 at +3 h, a slope of 0.25 an hour. 0.15 /
    // 0.25 puts it 0.6 h after +1 h.
    EXPECT_NEAR(*p.likelyEmpty - kNow, kHour + 0.6 * kHour, 1e-6);
    // Target 0.45 lies between 0 at -1 h and 0.5 at +1 h, so 1.8 h after -1 h, which is +0.8 h.
    EXPECT_NEAR(*p.earliestEmpty - kNow, kHour - 0.2 * kHour, 1e-6); // k 2: target 0.45
    // This is used plus (1 - 0.25) of the typical total 1.
    EXPECT_NEAR(p.endFraction, 0.6 + 0.75, 1e-12);
    EXPECT_TRUE(p.willBreachBeforeReset);
    // A crossing that falls before now inside the pair around now is raised to now.
    auto raised = project(0.99, 1, 0.1);
    EXPECT_EQ(raised.likelyEmpty, kNow);
    EXPECT_TRUE(raised.willBreachBeforeReset);
}

} // namespace
