#pragma once

#include <QColor>
#include <QRectF>

#include "RavenmoorApp/Logic/Appearance.hpp"
#include "RavenmoorApp/Logic/MiniChartModel.hpp"
#include "UsageModel/WeekSeries.hpp"

class QPainter;

namespace brimwell {

// The popover week card's small chart: use so far, the forecast band and likely line in the
// week's tint, the now marker, the cap line and the landing label in the right margin.
struct WeekMiniChartSpec {
    WeekSeries series;
    QColor tint;
    MiniChartModel::Margins margins; // the week card's 34 / 8 / 10 by default
};

// Draws the chart into `rect`; a window without length draws nothing. Never fails.
void paintWeekMiniChart(QPainter& painter, const QRectF& rect, const WeekMiniChartSpec& spec, Appearance appearance);

} // namespace brimwell
