#include "RavenmoorApp/Paint/WeekChartPaint.hpp"
#include "RavenmoorApp/Paint/DashboardPaint.hpp"

#include <QPainter>

#include "../Logic/ChartScenes.hpp"
#include "PaintTestSupport.hpp"
#include "RavenmoorApp/Logic/WeekChartForecast.hpp"
#include "RavenmoorApp/Paint/DashPaint.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"
#include "RavenmoorApp/Paint/Theme.hpp"

namespace brimwell {
namespace {

using namespace testing;

constexpr int W = 860, H = 340;

QImage chart(const WeekSeries& s, Appearance a, std::optional<double> factor = std::nullopt) {
    WeekChartModel m;
    m.series = s;
    m.tint = Dashboard::weekTint(s);
    m.whatIfFactor = factor;
    m.zone = utc();
    QImage image = canvas(W, H);
    QPainter p(&image);
    paintWeekChart(p, QRectF(0, 0, W, H), m, a);
    return image;
}

// How many pixels of the box are within `tolerance` of `color` (alpha ignored).
int countNear(const QImage& image, QRect box, const QColor& color, int tolerance) {
    int n = 0;
    box = box.intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && std::abs(c.red() - color.red()) <= tolerance &&
                std::abs(c.green() - color.green()) <= tolerance && std::abs(c.blue() - color.blue()) <= tolerance)
                ++n;
        }
    return n;
}

QRect around(double x, double y, int r) { return QRect(int(x) - r, int(y) - r, 2 * r + 1, 2 * r + 1); }

TEST(WeekChartPaint, KeyPixelsOfTheFourWeeksInBothAppearances) {
    for (const auto& scene : chartScenes()) {
        for (Appearance a : {Appearance::dark, Appearance::light}) {
            const auto& s = scene.series;
            const QImage image = chart(s, a);
            ASSERT_EQ(image.size(), QSize(W, H));
            const auto f = WeekChart::frame(s, W, H);
            const QColor tint = DashPaint::tint(Dashboard::weekTint(s), a);
            const std::string what = scene.name + (a == Appearance::dark ? " dark" : " light");
            // The landing readout's tick sits at the top panel's right edge in the tint.
            EXPECT_GT(countNear(image, around(f.top.right() + 3, f.topY(s.coneLikelyEnd.used), 2), tint, 40), 3) << what;
            // The burned-so-far line runs through its last actual point, in the primary colour.
            EXPECT_GT(countNear(image, around(f.px(at(42)), f.topY(*WeekChart::interpolate(s.actual, at(42))), 2),
                                 DashPaint::primary(a), 60),
                      2)
                << what;
            // The weekly limit is violet only on the cap scale.
            const int violet = countNear(image, QRect(int(f.top.x) + 60, int(f.topY(1.0)) - 1, 300, 3), Palette::violet(a), 50);
            if (s.limitLevel) {
                EXPECT_GT(violet, 20) << what;
            } else {
                EXPECT_EQ(violet, 0) << what;
            }
        }
    }
}

TEST(WeekChartPaint, SessionBarsInTheirBucketColours) {
    const auto s = chartScenes()[0].series; // over: a sonnet bar, then a fable bar
    const QImage image = chart(s, Appearance::dark);
    const auto f = WeekChart::frame(s, W, H);
    EXPECT_TRUE(colorNear(image.pixelColor(int(f.px(at(4.5))), int(f.botY(0.3))),
                          chartBucketColor(ChartBucket::sonnet, Appearance::dark), 3));
    EXPECT_TRUE(colorNear(image.pixelColor(int(f.px(at(32.5))), int(f.botY(0.3))),
                          chartBucketColor(ChartBucket::fable, Appearance::dark), 3));
}

TEST(WeekChartPaint, UnspentRegionIsVioletAndAnEmptyWindowDrawsNothing) {
    auto s = chartScenes()[2].series; // under
    auto image = chart(s, Appearance::dark);
    const auto f = WeekChart::frame(s, W, H);
    const QColor inside = image.pixelColor(int(f.px(at(150))), int(f.topY(0.8)));
    EXPECT_GT(inside.alpha(), 0);
    EXPECT_GT(inside.blue(), inside.green()); // a violet wash, nothing else is there

    s.windowEnd = s.windowStart;
    image = chart(s, Appearance::dark);
    EXPECT_EQ(countNear(image, image.rect(), QColor(0, 0, 0), 255), 0);
}

TEST(WeekChartPaint, AResetLabelUnderTheNowLabelGivesWay) {
    // A week without a gauge or a limit notice is estimated to end now: "NOW" and the end's
    // "RESET?" would stand on one spot.
    auto s = chartScenes()[3].series; // nogauge: estimated boundaries
    ASSERT_TRUE(s.boundaryEstimated);
    s.now = s.windowEnd;
    s.actual.push_back({s.windowEnd, s.usedNow});
    s.forecastLikely = s.forecastHigh = s.forecastLow = {{s.windowEnd, s.usedNow}};
    s.coneLikelyEnd = s.coneFastEnd = {s.windowEnd, s.usedNow};
    for (Appearance a : {Appearance::dark, Appearance::light}) {
        const QImage image = chart(s, a);
        const auto f = WeekChart::frame(s, W, H);
        const QColor warn = Palette::warn(a);
        const int band = int(f.top.y) - 1; // the labels stand in the top padding
        const auto warnPixels = [&](double x) { return countNear(image, QRect(int(x) - 50, 0, 100, band), warn, 40); };
        EXPECT_GT(warnPixels(f.px(s.windowStart) + 40), 5); // the start's label stays
        EXPECT_EQ(warnPixels(f.px(s.windowEnd)), 0);       // the end's gives way to NOW
        EXPECT_GT(countNear(image, QRect(int(f.px(s.now)) - 20, 0, 40, band), DashPaint::primary(a), 60), 5);
    }
}

TEST(WeekChartPaint, TooltipCardSize) {
    const auto s = chartScenes()[0].series;
    WeekChart::HoverTarget t;
    t.kind = WeekChart::HoverTarget::Kind::session;
    t.session = s.sessions[2];
    const auto content = ChartTooltip::content(t, s, utc());
    const QSizeF size = chartTooltipSize(content);
    EXPECT_DOUBLE_EQ(size.width(), 210);
    EXPECT_GT(size.height(), 80);
    QImage image = canvas(240, int(size.height()) + 20);
    QPainter p(&image);
    paintChartTooltip(p, QRectF(QPointF(10, 10), size), content, Appearance::light);
    p.end();
    EXPECT_TRUE(colorNear(image.pixelColor(200, 14), Palette::bg(Appearance::light), 3));
}

TEST(CalendarPaint, OnlyVisibleColumnsAreDrawnEvenFrom1970) {
    std::vector<DayCell> days{{Date::since1970(0), 1, 4}};
    for (int d = 0; d < 28; ++d) days.push_back({at(-9 + 24.0 * d), 1, 4});
    const CalendarGrid grid(days, utc());
    QImage image = canvas(640, 300);
    QPainter p(&image);
    const QRectF rect(0, 0, 640, 300);
    const QRectF viewport = calendarGridViewport(rect, {});
    const double scroll = grid.width(13, 3) - viewport.width();
    paintCalendarView(p, rect, grid, scroll, Appearance::dark);
    p.end();
    // The newest column, at the viewport's right end, is full of level-4 cells.
    EXPECT_TRUE(colorNear(image.pixelColor(int(viewport.right()) - 6, int(viewport.y()) + 8),
                          calendarLevelColor(4, Appearance::dark), 3));
}

} // namespace
} // namespace brimwell
