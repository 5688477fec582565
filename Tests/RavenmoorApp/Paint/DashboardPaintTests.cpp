#include "RavenmoorApp/Paint/DashboardPaint.hpp"

#include <QPainter>

#include "../Logic/ChartFixtures.hpp"
#include "PaintTestSupport.hpp"

namespace brimwell {
namespace {

using namespace testing;

// A tile with a standing sets its value larger than one without, so it stands taller; the
// row centres them, and the shorter tile's card starts below the taller one's.
TEST(StatTilesPaint, TilesKeepTheirOwnHeightsCentredInTheRow) {
    const std::vector<StatTile> tiles{{"58", "%", "used", Dashboard::Tint::crit}, {"41", "%", "elapsed", std::nullopt}};
    const double width = 400;
    const double height = statTilesHeight(tiles, width);
    QImage image = canvas(int(width), int(std::ceil(height)));
    QPainter p(&image);
    paintStatTiles(p, QRectF(0, 0, width, height), tiles, Appearance::dark);
    p.end();
    const int tall = 100, shorter = 300; // the middles of the two tiles
    EXPECT_GT(image.pixelColor(tall, 1).alpha(), 0);
    EXPECT_EQ(image.pixelColor(shorter, 1).alpha(), 0);
    EXPECT_EQ(image.pixelColor(shorter, image.height() - 2).alpha(), 0);
    EXPECT_GT(image.pixelColor(shorter, image.height() / 2).alpha(), 0);
}

} // namespace
} // namespace brimwell

namespace brimwell {
namespace {

using namespace testing;

// Without days the panel holds only the legend: no room is kept for seven empty rows.
TEST(CalendarPaint, AnEmptyHistoryIsAPanelWithTheLegendAlone) {
    const QRectF rect(0, 0, 640, 300);
    const auto panelBottom = [&](const std::vector<DayCell>& days) {
        const CalendarGrid grid(days, utc());
        QImage image = canvas(640, 300);
        QPainter p(&image);
        paintCalendarView(p, rect, grid, 0, Appearance::dark);
        p.end();
        int y = image.height() - 1;
        while (y > 0 && image.pixelColor(320, y).alpha() == 0) --y;
        return y;
    };
    const CalendarGrid empty({}, utc());
    const QRectF full = calendarGridViewport(rect, {});
    const QRectF collapsed = calendarGridViewport(rect, empty, {});
    EXPECT_DOUBLE_EQ(collapsed.height(), 4);
    EXPECT_EQ(collapsed.top(), full.top());
    const int withDays = panelBottom({{at(0), 1, 2}});
    const int without = panelBottom({});
    EXPECT_NEAR(withDays - without, full.height() - collapsed.height(), 1.5);
}

} // namespace
} // namespace brimwell
