#pragma once

#include <array>
#include <optional>
#include <string>

#include <QRectF>
#include <QSizeF>

#include "Platform/TimeZone.hpp"
#include "RavenmoorApp/Logic/Appearance.hpp"
#include "RavenmoorApp/Logic/ChartTooltip.hpp"
#include "RavenmoorApp/Logic/DashboardModel.hpp"
#include "RavenmoorApp/Logic/WeekChartFrame.hpp"

class QPainter;

namespace brimwell {

// Everything the dashboard's week chart draws from: the week, its tint, the what-if factor,
// the paddings, the pointer (in the chart's own coordinates) and the calendar it labels days
// with. A plain value; the widget and the chart dump build one and hand it to the painters.
struct WeekChartModel {
    WeekSeries series;
    Dashboard::Tint tint = Dashboard::Tint::cyan;
    std::optional<double> whatIfFactor;
    WeekChart::Padding padding;
    std::optional<PointD> hover;
    platform::TimeZone zone = platform::TimeZone::current();
    std::array<std::string, 7> shortWeekdays = defaultShortWeekdays();

    // The short weekday names of the user's locale, Sunday first.
    static std::array<std::string, 7> defaultShortWeekdays();
};

// Draws the whole chart into `rect` (the canvas: both panels, the axes in the padding, the
// forecast, the burned-so-far curve, the now and reset lines and the hover marker). Draws
// nothing when the window's end is not after its start. Never throws.
void paintWeekChart(QPainter& p, const QRectF& rect, const WeekChartModel& model, Appearance a);

// The same without the hover marker: the part that stays while the pointer moves, which
// the widget keeps as an image.
void paintWeekChartBase(QPainter& p, const QRectF& rect, const WeekChartModel& model, Appearance a);

// Only the hover marker for model.hover (nothing when the pointer is over nothing).
void paintWeekChartHover(QPainter& p, const QRectF& rect, const WeekChartModel& model, Appearance a);

// The tooltip card's size for its content: 210 points wide, as tall as its rows.
QSizeF chartTooltipSize(const ChartTooltip::Content& content);

// Draws the tooltip card (shadow, background, hairline, rows) into `rect`.
void paintChartTooltip(QPainter& p, const QRectF& rect, const ChartTooltip::Content& content, Appearance a);

} // namespace brimwell
