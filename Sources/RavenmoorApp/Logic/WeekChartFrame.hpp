#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"
#include "RavenmoorApp/Logic/Geometry.hpp"
#include "RavenmoorApp/Logic/PlotGeometry.hpp"
#include "UsageModel/SessionBar.hpp"
#include "UsageModel/WeekSeries.hpp"

namespace brimwell::WeekChart {


// The frame of the dashboard's two-panel week chart: where the panels lie in a canvas, how
// dates and values map to points, and what the pointer is over. Pure values; the paint
// functions and the widget's hit test compute the same frame from the same size, so
// nothing about the layout is stored between draws.

// Distances of the panels from the canvas edges and between each other, in points. The
// defaults are the dashboard's.
struct Padding {
    double left = 42;
    double right = 58;
    double top = 16;
    double bottom = 24;
    double panelGap = 14;
    double bottomPanelHeight = 72;
    bool operator==(const Padding&) const = default;
};

// Whether the series has a window to draw: windowEnd after windowStart.
bool hasWindow(const WeekSeries& s);

// Whether every bar is on the 5-hour cap: at least one session and none uncalibrated.
bool capKnown(const WeekSeries& s);

// The value at the bar panel's top edge: 1.15 on a known cap, else the tallest fill x 1.05
// (1.05 without sessions), never below 1e-6.
double barAxisTop(const WeekSeries& s);

// The top of the cumulative axis: 1.25 on the cap-fraction scale, 2.0 on typical weeks.
double valueAxisTop(SeriesScale scale);

// The panels of one canvas size and the three mappings over them.
struct Frame {
    Box top;     // the cumulative panel
    Box bottom;  // the session-bar panel
    Date windowStart;
    Date windowEnd;
    double axisTop = 1.25;
    double barTop = 1.05;

    // A date to x over the top panel's width; dates outside the window clamp to its edges.
    double px(Date t) const;
    // A value to y in the top panel; values above the axis top sit on the top edge, values
    // below 0 fall under the bottom edge.
    double topY(double v) const;
    // A bar fill to y in the bar panel, clamped to 0 ... barTop.
    double botY(double v) const;
};

// The frame of a canvas of width x height points. The top panel keeps at least 80 points.
Frame frame(const WeekSeries& s, double width, double height, const Padding& pad = {});

// What the pointer is over: a session's bar, or a moment on the cumulative panel.
struct HoverTarget {
    enum class Kind { session, curve };
    Kind kind = Kind::curve;
    SessionBar session; // for Kind::session
    Date at;            // for Kind::curve
    bool operator==(const HoverTarget&) const = default;
};

// The target under point p of a canvas of that size: within the bar band (the bar panel
// widened by 4 points up and down) only bars are hit, first in list order winning; else a
// point inside the top panel (right and bottom edges excluded) gives the moment under it.
// Absent without a window or over nothing. Never throws.
std::optional<HoverTarget> target(const WeekSeries& s, PointD p, double width, double height,
                                  const Padding& pad = {});

// The cumulative curve's value at a date: the likely forecast after now, the actual use up to
// now, linear between points and held flat past either end. Absent when that list is empty.
struct CurveValue {
    double used = 0;
    bool isForecast = false;
    bool operator==(const CurveValue&) const = default;
};
std::optional<CurveValue> valueOnCurve(const WeekSeries& s, Date date);

// The value of a time-ordered curve at a date, linear between the points around it, the first
// point's value before it and the last one's after it; absent for an empty list.
std::optional<double> interpolate(const std::vector<SeriesPoint>& points, Date date);

// The top-left corner of the 210 x 96 tooltip for a pointer at p in a view of W x H: 14 points
// right of the pointer, or left when it would not fit; 48 above it, kept within the view.
PointD tooltipOrigin(PointD p, double viewWidth, double viewHeight);

constexpr double tooltipWidth = 210;

// The sentence that describes the chart to assistive technologies, dates in `zone`.
std::string accessibilitySummary(const WeekSeries& s, const platform::TimeZone& zone);

} // namespace brimwell::WeekChart
