#include "RavenmoorApp/Paint/WeekChartPaint.hpp"
#include "RavenmoorApp/Paint/DashboardPaint.hpp"

#include <QPainter>

#include "../Logic/ChartScenes.hpp"
#include "PaintTestSupport.hpp"
#include "RavenmoorApp/Logic/WeekChartForecast.hpp"
#include "RavenmoorApp/Paint/DashPaint.hpp"
#include "RavenmoorApp/Paint/HUDType.hpp"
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

// Whether the polyline passes within the box (sampled every half point).
bool passesThrough(const WeekChart::Polyline& line, const QRectF& box) {
    for (std::size_t i = 1; i < line.size(); ++i)
        for (double t = 0; t <= 1; t += 0.5 / std::max(1.0, std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y)))
            if (box.contains(line[i - 1].x + t * (line[i].x - line[i - 1].x), line[i - 1].y + t * (line[i].y - line[i - 1].y)))
                return true;
    return false;
}

// The largest difference of one colour channel between the two images within the box.
int largestDifference(const QImage& a, const QImage& b, QRect box) {
    int most = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            most = std::max({most, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                             std::abs(p.blue() - q.blue())});
        }
    return most;
}

// A what-if ghost that runs through "runs out …" or "N% unspent" (a move from Haiku to Opus
// prices the rest of an idle week many times over) made it read as struck out:
// the labels stand over every line, and what shows of the ghost through a plate is faint.
TEST(WeekChartPaint, TheWhatIfGhostRunsBeneathTheLabels) {
    const auto scenes = chartScenes();
    const struct {
        const char* name;
        WeekSeries series;
    } cases[] = {{"run-out label", scenes[0].series}, {"unspent label", scenes[2].series}};
    for (const auto& c : cases) {
        const auto& s = c.series;
        const auto f = WeekChart::frame(s, W, H);
        const auto plain = WeekChart::forecastLayout(s, f, std::nullopt, utc());
        QRectF text;
        if (plain.runOut) {
            const QSizeF size = DashPaint::textSize(QString::fromStdString(plain.runOut->text), HUDType::chakraFont(10, QFont::Bold));
            const Box plate = WeekChart::runOutPlate(*plain.runOut, plain.nowX, f.top.right(), size.width(), size.height());
            text = QRectF(plate.x + 10, plate.y + 2.5, plate.width - 17, plate.height - 5);
        } else {
            ASSERT_TRUE(plain.unspentLabel) << c.name;
            const QSizeF size = DashPaint::textSize(QString::fromStdString(plain.unspentLabel->text), HUDType::chakraFont(11.5, QFont::Bold));
            const Box box = WeekChart::placeUnspentLabel(plain, f.top, size.width(), size.height());
            text = QRectF(box.x, box.y, box.width, box.height);
        }
        std::optional<double> through;
        for (double factor = 0.3; factor <= 10 && !through; factor += 0.01) {
            const auto ghost = WeekChart::forecastLayout(s, f, factor, utc()).ghost;
            if (ghost && passesThrough(*ghost, text.adjusted(2, 3, -2, -3))) through = factor;
        }
        ASSERT_TRUE(through) << c.name << ": no ghost passes through the label";
        for (Appearance a : {Appearance::dark, Appearance::light}) {
            const QImage without = chart(s, a), with = chart(s, a, through);
            EXPECT_LE(largestDifference(without, with, text.toAlignedRect()), 40)
                << c.name << (a == Appearance::dark ? " dark" : " light") << ", factor " << *through;
        }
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
