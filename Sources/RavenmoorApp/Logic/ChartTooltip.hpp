#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/TimeZone.hpp"
#include "RavenmoorApp/Logic/SessionDetail.hpp"
#include "RavenmoorApp/Logic/WeekChartFrame.hpp"

namespace brimwell::ChartTooltip {

// The texts of the card the week chart shows beside the pointer: a session bar's span, cost,
// cap figure and mix, or a moment's use, typical week and elapsed share. The paint function
// lays them out top to bottom: title (with a "running" badge), subtitle, divider, rows,
// footnote, and the mix after a second divider.

struct Row {
    std::string label;
    std::string value;
    bool bold = false;
    bool operator==(const Row&) const = default;
};

struct Content {
    enum class Subtitle { duration, forecast, burned }; // tertiary length, warn caption, tertiary caption
    std::string title;
    bool running = false;
    std::string subtitle;
    Subtitle subtitleKind = Subtitle::duration;
    std::vector<Row> rows;
    std::optional<std::string> footnote;
    std::vector<SessionDetail::MixEntry> mix;
    bool operator==(const Content&) const = default;
};

// A curve value as text: "68%" on the cap scale, "1.23×" on typical weeks.
std::string formatValue(double value, SeriesScale scale);

// The card's content for a hover target of the series; dates in `zone`. Never throws.
Content content(const WeekChart::HoverTarget& target, const WeekSeries& s, const platform::TimeZone& zone);

} // namespace brimwell::ChartTooltip
