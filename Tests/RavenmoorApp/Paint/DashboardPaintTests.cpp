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

// The rule after the lines parts them from the model swatches, and stands only when there are
// swatches to part them from.
TEST(LegendPaint, TheRuleStandsOnlyBeforeModelSwatches) {
    const std::vector<Dashboard::LegendLine> lines{{"burned so far", Dashboard::LegendColour::primary, Dashboard::LegendDash::solid},
                                                   {"forecast", Dashboard::LegendColour::tint, Dashboard::LegendDash::dashed}};
    for (const bool withSwatches : {false, true}) {
        QImage image = canvas(600, 24);
        QPainter p(&image);
        paintLegend(p, QRectF(0, 0, 600, 24), lines, withSwatches ? std::vector{ChartBucket::opus} : std::vector<ChartBucket>{},
                    Dashboard::Tint::cyan, Appearance::dark);
        p.end();
        auto painted = [&](int x) {
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y).alpha() > 0) return true;
            return false;
        };
        // A rule is a run of one or two painted columns (it may fall between pixels) with room on
        // both sides; glyphs stand closer together.
        int rules = 0;
        for (int x = 4; x + 5 < image.width(); ++x) {
            if (!painted(x) || painted(x - 1)) continue;
            const int width = painted(x + 1) ? 2 : 1;
            bool room = !painted(x + width);
            for (int d = 1; d <= 3; ++d) room = room && !painted(x - d) && !painted(x + width - 1 + d);
            rules += room ? 1 : 0;
        }
        EXPECT_EQ(rules, withSwatches ? 1 : 0) << withSwatches;
    }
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
