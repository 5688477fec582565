#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/TimeZone.hpp"
#include "RavenmoorApp/Logic/ChartBucket.hpp"
#include "UsageModel/WeekSeries.hpp"

namespace brimwell::Dashboard {

// The This Week tab's pieces that are not the week's own sentences: the chip, the legend,
// the session log and which colours the headline and the tiles take.

// The tint of a week: warn on typical weeks, else by the landing against the limit (over:
// crit, close: warn, comfortable: cyan). `good` is only the chart dumps' comfortable colour.
enum class Tint { cyan, good, warn, crit };

// The week's tint as the dashboard colours it.
Tint weekTint(const WeekSeries& s);

// The chip beside the headline: "Sample data" while the sample is shown, "Estimated · no
// gauge" on typical weeks, else none. Both are drawn in warn.
std::optional<std::string> chipText(const WeekSeries& s, bool showingSample);

// Whether the headline is in ink (a comfortable capped week) rather than in the week's tint.
bool headlineInInk(const WeekSeries& s);

// The chart buckets with use in at least one session, in the order opus, fable, sonnet, other.
std::vector<ChartBucket> drawnBuckets(const WeekSeries& s);

enum class LegendDash { solid, dashed, dotted };
enum class LegendColour { primary, secondary, tint };

struct LegendLine {
    std::string label;
    LegendColour colour = LegendColour::primary;
    LegendDash dash = LegendDash::solid;
    bool operator==(const LegendLine&) const = default;
};

// The line entries of the legend before its divider: burned so far, the typical curve when
// there is one, forecast, and "if you change something" while a what-if factor is drawn.
std::vector<LegendLine> legendLines(const WeekSeries& s, bool hasWhatIfFactor);

struct SessionLogRow {
    std::string stamp;    // "Tue 2:05 PM", with " — running" for the current session
    std::string length;   // "1h 30m"
    std::string cap;      // the short cap figure
    std::string total;    // "35.0% of week" or "0.35× typical"
    std::string help;     // the session's plain summary
    bool operator==(const SessionLogRow&) const = default;
};

// The session log, newest first, each row with the running total of weekly cost up to and
// including its session (summed oldest first). Dates in `zone`.
std::vector<SessionLogRow> sessionLog(const WeekSeries& s, const platform::TimeZone& zone);

inline constexpr const char* emptyTitle = "Reading your usage history";
inline constexpr const char* emptyDescription = "The week view needs at least a little history to draw from.";
inline constexpr const char* bannerText =
    "Connect the usage helper to see this against your account's real limits \u2014 the ceiling, the reset "
    "time, and how close you actually are.";

} // namespace brimwell::Dashboard
