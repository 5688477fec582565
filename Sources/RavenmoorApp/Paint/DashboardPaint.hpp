#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QRectF>

#include "RavenmoorApp/Logic/Appearance.hpp"
#include "RavenmoorApp/Logic/CalendarGrid.hpp"
#include "RavenmoorApp/Logic/DashboardModel.hpp"
#include "UsageModel/ModelBreakdown.hpp"

class QPainter;

namespace brimwell {

// The dashboard's smaller pieces as paint functions: stat tiles, the chart legend, the
// chip, the models tab and the history calendar. Each draws into a rectangle for an explicit
// appearance, so the widgets and the picture dumps draw the same thing.

// One stat tile: value, unit (may be empty), label, and the tint of its standing if any.
struct StatTile {
    std::string value;
    std::string unit;
    std::string label;
    std::optional<Dashboard::Tint> standing;
};

// The height of a row of tiles; they share the width equally.
double statTilesHeight(const std::vector<StatTile>& tiles, double width);
// Draws the tiles in one row, 9 points apart, each a card tinted by its standing.
void paintStatTiles(QPainter& p, const QRectF& rect, const std::vector<StatTile>& tiles, Appearance a,
                    DisplayFlags flags = {});

// The legend row: the line entries, a divider, then one swatch per drawn bucket.
double legendHeight();
void paintLegend(QPainter& p, const QRectF& rect, const std::vector<Dashboard::LegendLine>& lines,
                 const std::vector<ChartBucket>& buckets, Dashboard::Tint tint, Appearance a);

// The chip beside the headline ("Sample data", "Estimated · no gauge"): its size, and the chip
// drawn with its top-left at `origin`, in warn.
QSizeF chipSize(const std::string& text);
void paintChip(QPainter& p, QPointF origin, const std::string& text, Appearance a);

// The models tab for a breakdown: title, and the mix card (bar, legend, shared-cap note) or
// the empty text. Its natural height for a width.
double modelsViewHeight(const ModelBreakdown& models, double width);
void paintModelsView(QPainter& p, const QRectF& rect, const ModelBreakdown& models, Appearance a,
                     DisplayFlags flags = {});

// The history tab: the title, the panel with the visible week columns of the grid scrolled by
// `scrollX` points, and the Less/More legend. Only the columns that fall inside the panel are
// drawn. Cells are `cell` points with `gap` between them.
struct CalendarMetrics {
    double cell = 13;
    double gap = 3;
};
// The grid's viewport inside a rect: where the columns are drawn (the scrolled area), seven
// cells high.
QRectF calendarGridViewport(const QRectF& rect, const CalendarMetrics& m);
// The same for a given grid: without columns the viewport keeps only its 2-point margins, so
// the panel of an empty history holds just the legend.
QRectF calendarGridViewport(const QRectF& rect, const CalendarGrid& grid, const CalendarMetrics& m);
double calendarViewHeight(const CalendarMetrics& m);
void paintCalendarView(QPainter& p, const QRectF& rect, const CalendarGrid& grid, double scrollX, Appearance a,
                       const CalendarMetrics& m = {}, DisplayFlags flags = {});

// The small line icons of the dashboard's tabs: the week's chart, the models' pie, the
// history's calendar. Drawn in `color`, centred in `rect` and fitted to its shorter side.
enum class TabGlyph { week, models, history };
void paintTabGlyph(QPainter& p, const QRectF& rect, TabGlyph glyph, const QColor& color);

// The colour of a heat level: 0 faint secondary, 1 ... 4 the opus orange at rising opacity,
// anything else clear.
QColor calendarLevelColor(int level, Appearance a);

} // namespace brimwell
