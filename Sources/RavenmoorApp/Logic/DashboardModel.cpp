/*
 * Turns a WeekSeries into the This Week tab's presentation choices: tint, chip, headline colour,
 * the drawn chart buckets, legend lines and session log rows. Each is a pure function of the
 * series plus the caller's flags or zone. WeekCopy::standing decides both the tint and whether the
 * headline is in ink, so the two stay consistent.
 */
#include "RavenmoorApp/Logic/DashboardModel.hpp"

#include <algorithm>
#include <cmath>

#include "RavenmoorApp/Logic/DashText.hpp"
#include "RavenmoorApp/Logic/NumberText.hpp"
#include "RavenmoorApp/Logic/SessionDetail.hpp"
#include "RavenmoorApp/Logic/WeekCopy.hpp"
#include "UsageEngine/TimeText.hpp"

namespace brimwell::Dashboard {

Tint weekTint(const WeekSeries& s) {
    // Typical weeks return warn before their standing is ever asked.
    if (s.scale == SeriesScale::typicalWeeks) return Tint::warn;
    switch (WeekCopy::standing(s)) {
    case WeekCopy::Standing::over: return Tint::crit;
    case WeekCopy::Standing::close: return Tint::warn;
    case WeekCopy::Standing::comfortable: break;
    }
    // A comfortable week falls through to cyan; this function never returns `good`.
    return Tint::cyan;
}

std::optional<std::string> chipText(const WeekSeries& s, bool showingSample) {
    // The sample chip wins, even on a typical-weeks series.
    if (showingSample) return "Sample data";
    if (s.scale == SeriesScale::typicalWeeks) return "Estimated \u00B7 no gauge";
    return std::nullopt;
}

bool headlineInInk(const WeekSeries& s) {
    return s.scale == SeriesScale::capFraction && WeekCopy::standing(s) == WeekCopy::Standing::comfortable;
}

std::vector<ChartBucket> drawnBuckets(const WeekSeries& s) {
    // One flag per bucket, indexed by the bucket's enumerator value.
    std::array<bool, 4> used{};
    for (const auto& bar : s.sessions)
        for (const auto& [cls, share] : bar.byModelClass)
            if (share > 0) used[static_cast<std::size_t>(chartBucket(cls))] = true;
    std::vector<ChartBucket> out;
    // The output follows the order of allChartBuckets, not the order of first use.
    for (ChartBucket b : allChartBuckets)
        if (used[static_cast<std::size_t>(b)]) out.push_back(b);
    return out;
}

std::vector<LegendLine> legendLines(const WeekSeries& s, bool hasWhatIfFactor) {
    // "burned so far" always comes first and "forecast" is always present; the other two lines are
    // optional.
    std::vector<LegendLine> lines{{"burned so far", LegendColour::primary, LegendDash::solid}};
    if (s.norm.hasTypicalCurve())
        lines.push_back({std::string(s.norm.curveLabel()), LegendColour::secondary, LegendDash::dotted});
    lines.push_back({"forecast", LegendColour::tint, LegendDash::dashed});
    if (hasWhatIfFactor) lines.push_back({"if you change something", LegendColour::primary, LegendDash::dotted});
    return lines;
}

std::vector<SessionLogRow> sessionLog(const WeekSeries& s, const platform::TimeZone& zone) {
    std::vector<SessionLogRow> rows;
    rows.reserve(s.sessions.size());
    // The running total follows the series' session order. For example, costs 0.10 then 0.25 give
    // totals 0.10 and 0.35, and the second row reads "35.0% of week".
    double cumulative = 0;
    for (const auto& bar : s.sessions) {
        cumulative += bar.weeklyCost;
        SessionLogRow row;
        row.stamp = TimeText::shortStamp(bar.start, zone) + (bar.isCurrent ? " \u2014 running" : "");
        row.length = TimeText::duration(bar.end - bar.start);
        row.cap = SessionDetail::capCompact(bar);
        row.total = s.scale == SeriesScale::capFraction ? NumberText::sharePercent(cumulative, 1) + " of week"
                                                        : DashText::fixed(cumulative, 2) + "\u00D7 typical";
        row.help = SessionDetail::plainText(bar, s.scale, zone);
        rows.push_back(std::move(row));
    }
    // The rows are reversed only after summing, so newest comes first while each total still
    // counts every session before it.
    std::reverse(rows.begin(), rows.end());
    return rows;
}

} // namespace brimwell::Dashboard
