/*
 * Turns a week series and its frame into the plain geometry drawn under the forecast: day columns
 * cut from the window, grid lines with their labels, and one stacked bar shape per session. Each
 * function reads only the series and a Frame, so the frame passed in must be the one `frame`
 * builds for the canvas being painted, or the shapes land in the wrong place. `roundedTop` is
 * shared by the bar segments to fit their corner radius, and nothing is kept between calls.
 */
#include "RavenmoorApp/Logic/WeekChartLayers.hpp"

#include <algorithm>
#include <cmath>

#include "RavenmoorApp/Logic/DashText.hpp"
#include "UsageEngine/DayGrid.hpp"

namespace brimwell::WeekChart {

std::vector<DayColumnMark> dayColumns(const WeekSeries& s, const Frame& f, const platform::TimeZone& zone,
                                      const std::array<std::string, 7>& shortWeekdays) {
    std::vector<DayColumnMark> marks;
    if (!hasWindow(s)) return marks;
    for (const auto& column : DayGrid::columns(s.windowStart, s.windowEnd, zone)) {
        DayColumnMark m;
        m.xs = f.px(column.start);
        m.xe = f.px(column.end);
        m.isFullDay = column.isFullDay;
        // Only columns that start after windowStart get a divider; the first column's left edge is
        // the window's own edge.
        m.hasDivider = column.start > s.windowStart;
        const int weekday = zone.fields(column.start).weekday;
        // A weekday outside 1 ... 7 leaves the label empty instead of reading past the array;
        // weekday 1 takes shortWeekdays[0].
        if (weekday >= 1 && weekday <= 7) m.label = shortWeekdays[static_cast<std::size_t>(weekday - 1)];
        marks.push_back(std::move(m));
    }
    return marks;
}

std::vector<AxisLine> axisLines(const WeekSeries& s, const Frame& f) {
    std::vector<AxisLine> lines;
    if (s.scale == SeriesScale::capFraction) {
        for (double v : {0.0, 0.25, 0.5, 0.75, 1.0, 1.25})
            lines.push_back({v, f.topY(v), v == 1.0, std::to_string(static_cast<int>(v * 100)) + "%"});
    } else {
        for (double v : {0.0, 0.5, 1.0, 1.5, 2.0}) {
            // Whole values print without decimals ("2×"), halves with one ("1.5×").
            const std::string number = v == std::floor(v) ? std::to_string(static_cast<int>(v)) : DashText::fixed(v, 1);
            lines.push_back({v, f.topY(v), false, number + "\u00D7"});
        }
    }
    return lines;
}

AxisCaption axisCaption(const WeekSeries& s) {
    if (s.scale == SeriesScale::capFraction) return AxisCaption::weeklyLimit;
    return s.norm.hasTypicalCurve() ? AxisCaption::typicalWeek : AxisCaption::none;
}

RoundedTop roundedTop(Box rect, double radius, bool topLeft, bool topRight) {
    RoundedTop r{rect, 0, topLeft, topRight};
    if ((!topLeft && !topRight) || rect.width <= 1 || rect.height <= 0.5) {
        r.topLeft = r.topRight = false;
        return r;
    }
    // The radius shrinks so both corners fit the width and the curve fits the height: asking 3 on
    // a rect 4 wide and 10 tall gives 2.
    r.radius = std::min({radius, rect.width / 2, rect.height});
    return r;
}

std::vector<SessionBarShape> sessionBars(const WeekSeries& s, const Frame& f) {
    std::vector<SessionBarShape> shapes;
    const bool known = capKnown(s);
    // With barTop 1.05 a segment must be taller than 0.0021 in bar units to be drawn.
    const double threshold = 0.002 * f.barTop;
    for (const auto& bar : s.sessions) {
        SessionBarShape shape;
        const double xs = f.px(bar.start);
        // The end is clamped to the window end; a running session's fill stops at now, and the
        // part from now to its end is drawn as an outline below.
        const double xe = f.px(std::min(bar.end, s.windowEnd));
        const double xr = bar.isCurrent ? f.px(s.now) : xe;
        // Written as a negation so NaN positions also give an empty shape, which keeps one shape
        // per session in list order.
        if (!(xs < xr)) {
            shapes.push_back(std::move(shape));
            continue;
        }
        const double fill = known ? std::min(bar.fillFraction, 1.0) : bar.fillFraction;
        const auto mix = chartBucketed(bar.byModelClass);
        std::array<double, 4> heights{};
        for (std::size_t i = 0; i < mix.size(); ++i) heights[i] = fill * mix[i].second;
        const auto drawn = [&](std::size_t i) { return heights[i] > threshold; };
        const double width = std::max(xr - xs, 1.0);
        double c = 0;
        for (std::size_t i = 0; i < mix.size(); ++i) {
            if (!drawn(i)) continue;
            // A bucket is topmost when no later bucket passes the threshold: with heights {0.3,
            // 0.001, 0} and threshold 0.0021, bucket 0 is topmost, gets rounded corners and no
            // gap.
            bool topmost = true;
            for (std::size_t j = i + 1; j < mix.size(); ++j)
                if (drawn(j)) topmost = false;
            const double yt = f.botY(c + heights[i]);
            const double yf = f.botY(c);
            const double gap = topmost ? 0 : 1.5;
            const Box rect{xs, yt + gap, width, std::max(yf - yt - gap, 0.0)};
            if (rect.height > 0.6) shape.segments.push_back({mix[i].first, roundedTop(rect, 3, topmost, topmost)});
            // Drawn buckets raise the stack even when their rect is dropped by the 0.6-point test,
            // so the next segment sits on their height.
            c += heights[i];
        }
        if (bar.isCurrent && xr < xe) {
            const double top = f.botY(fill);
            shape.restOfBlock = Box{xr, top, xe - xr, f.botY(0) - top};
        }
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

} // namespace brimwell::WeekChart
