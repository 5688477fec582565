/*
 * Builds the texts of the week chart's hover card. A session target returns early with the bar's
 * span, length, week cost, cap figure, footnote and mix, all taken from SessionDetail. Any other
 * target is a moment: it reads the forecast curve when it lies after the series' now and the
 * actual curve otherwise. It then adds the typical week when the norm has a typical curve, and the
 * elapsed share when the reset is known.
 */
#include "RavenmoorApp/Logic/ChartTooltip.hpp"

#include "RavenmoorApp/Logic/DashText.hpp"
#include "RavenmoorApp/Logic/NumberText.hpp"
#include "RavenmoorApp/Logic/WeekCopy.hpp"
#include "UsageEngine/TimeText.hpp"

namespace brimwell::ChartTooltip {

std::string formatValue(double value, SeriesScale scale) {
    // Typical-week values are multiples of a typical week, so they get two decimals and a "×":
    // 1.234 reads "1.23×".
    if (scale == SeriesScale::typicalWeeks) return DashText::fixed(value, 2) + "\u00D7";
    return NumberText::sharePercent(value);
}

Content content(const WeekChart::HoverTarget& target, const WeekSeries& s, const platform::TimeZone& zone) {
    Content c;
    if (target.kind == WeekChart::HoverTarget::Kind::session) {
        const SessionBar& b = target.session;
        c.title = TimeText::shortStamp(b.start, zone) + " \u2013 " + TimeText::clock(b.end, zone);
        c.running = b.isCurrent;
        c.subtitle = TimeText::duration(b.end - b.start);
        c.subtitleKind = Content::Subtitle::duration;
        c.rows.push_back({"Cost of week", SessionDetail::weekCost(b, s.scale), true});
        // A bar whose cap figure is absent shows "unknown" rather than losing the row.
        c.rows.push_back({"Session cap", SessionDetail::capText(b).value_or("unknown"), false});
        c.footnote = SessionDetail::capFootnote(b);
        c.mix = SessionDetail::mixBreakdown(b);
        return c;
    }
    const Date d = target.at;
    // Only a moment strictly after now is a forecast; the instant now itself still reads "burned
    // so far".
    const bool future = d > s.now;
    c.title = TimeText::shortStamp(d, zone);
    c.subtitle = future ? "forecast" : "burned so far";
    c.subtitleKind = future ? Content::Subtitle::forecast : Content::Subtitle::burned;
    // interpolate can come back empty, and then the card has no value row.
    if (const auto v = WeekChart::interpolate(future ? s.forecastLikely : s.actual, d))
        c.rows.push_back({future ? "Projected" : "Used", formatValue(*v, s.scale), true});
    // A baseline value alone is not enough: the row needs a typical curve in the norm as well.
    if (const auto v = WeekChart::interpolate(s.baseline, d); v && s.norm.hasTypicalCurve())
        c.rows.push_back({"Typical week", formatValue(*v, s.scale), false});
    // For example, a moment halfway between windowStart and windowEnd gives 0.5, which reads
    // "50%".
    const double span = s.windowEnd - s.windowStart;
    // Without a known reset the window's span, and so its share elapsed, is not known.
    if (span > 0 && WeekCopy::resetKnown(s)) c.rows.push_back({"Week elapsed", DashText::percentText((d - s.windowStart) / span), false});
    return c;
}

} // namespace brimwell::ChartTooltip
