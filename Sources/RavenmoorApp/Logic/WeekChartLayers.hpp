#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Platform/TimeZone.hpp"
#include "RavenmoorApp/Logic/ChartBucket.hpp"
#include "RavenmoorApp/Logic/WeekChartFrame.hpp"

namespace brimwell::WeekChart {

// The layers under the forecast (day columns, value grid, session bars) as plain geometry in
// the frame's coordinates; the paint functions only stroke and fill what these return.

// One local day of the window.
struct DayColumnMark {
    double xs = 0;        // left edge
    double xe = 0;        // right edge
    bool isFullDay = false; // banded, with the large label
    bool hasDivider = false; // a midnight inside the window
    std::string label;    // the short weekday name
    bool operator==(const DayColumnMark&) const = default;
};

// The window cut at every local midnight of `zone`, each piece with its weekday label from
// `shortWeekdays` (Sunday first, in the user's language). Empty without a window.
std::vector<DayColumnMark> dayColumns(const WeekSeries& s, const Frame& f, const platform::TimeZone& zone,
                                      const std::array<std::string, 7>& shortWeekdays);

// One line of the cumulative panel's value grid.
struct AxisLine {
    double value = 0;
    double y = 0;
    bool isLimit = false; // the weekly limit: violet, dashed, 1.4 wide
    std::string label;    // "25%" or "1.5×"
    bool operator==(const AxisLine&) const = default;
};

// The grid values 0 ... 1.25 by quarters on the cap scale, 0 ... 2 by halves on typical weeks.
std::vector<AxisLine> axisLines(const WeekSeries& s, const Frame& f);

// The caption over the 1.0 line: the weekly limit, the typical week, or none.
enum class AxisCaption { none, weeklyLimit, typicalWeek };
AxisCaption axisCaption(const WeekSeries& s);

// Which top corners a bar segment rounds; bottoms are always square.
struct RoundedTop {
    Box rect;
    double radius = 0;     // the radius used, min(asked, width / 2, height)
    bool topLeft = false;
    bool topRight = false;
    // A plain rectangle: no corners asked, or too small (width <= 1 or height <= 0.5) to round.
    bool isPlain() const { return !topLeft && !topRight; }
    bool operator==(const RoundedTop&) const = default;
};
RoundedTop roundedTop(Box rect, double radius, bool topLeft, bool topRight);

// One filled segment of a session's stacked bar.
struct BarSegment {
    ChartBucket bucket = ChartBucket::other;
    RoundedTop shape;
    bool operator==(const BarSegment&) const = default;
};

// A session's drawing: its filled segments (only those taller than 0.6 points) and, for the
// running session, the dashed outline of the rest of its 5-hour block.
struct SessionBarShape {
    std::vector<BarSegment> segments;
    std::optional<Box> restOfBlock;
    bool operator==(const SessionBarShape&) const = default;
};

// Each session's shape, in list order; a session with nothing to draw gives an empty shape.
// A segment is drawn only when its height f x share is above 0.2 % of the bar axis, and the
// topmost drawn segment is the one with no drawn segment above it: one test decides both.
std::vector<SessionBarShape> sessionBars(const WeekSeries& s, const Frame& f);

} // namespace brimwell::WeekChart
