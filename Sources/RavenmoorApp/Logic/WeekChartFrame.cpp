/*
 * Maps a week series onto a two-panel chart, a usage curve on top and session bars below, and
 * answers hover queries. frame derives both panel boxes from the view size and padding, and the
 * axis tops from the scale and the bars. Frame's px, topY and botY then map times and values to
 * points, clamped to the panels. target rebuilds the same frame to turn a pointer position into a
 * session or a curve moment. valueOnCurve, tooltipOrigin and accessibilitySummary supply the hover
 * and screen-reader texts.
 */
#include "RavenmoorApp/Logic/WeekChartFrame.hpp"

#include <algorithm>
#include <cmath>

#include "RavenmoorApp/Logic/NumberText.hpp"
#include "UsageEngine/TimeText.hpp"

namespace brimwell::WeekChart {

bool hasWindow(const WeekSeries& s) { return s.windowEnd > s.windowStart; }

bool capKnown(const WeekSeries& s) {
    // An empty session list counts as unknown, and a single uncalibrated bar makes the whole week
    // unknown.
    if (s.sessions.empty()) return false;
    return std::none_of(s.sessions.begin(), s.sessions.end(),
                        [](const SessionBar& b) { return b.capBasis == SessionCapBasis::uncalibrated; });
}

double barAxisTop(const WeekSeries& s) {
    // A known cap uses a fixed axis, on which a full cap reaches about 87% of the panel height (1
    // / 1.15).
    if (capKnown(s)) return 1.15;
    double tallest = 0;
    bool any = false;
    for (const auto& b : s.sessions) {
        // The first bar seeds tallest whatever its value. A NaN first fill stays, because later
        // comparisons against NaN are false. A tallest fill of 0.8 gives a top of 0.84.
        if (!any || b.fillFraction > tallest) tallest = b.fillFraction;
        any = true;
    }
    const double top = any ? tallest * 1.05 : 1.05;
    // A NaN fill must not leave the axis without a height.
    return std::isnan(top) ? 1e-6 : std::max(top, 1e-6);
}

double valueAxisTop(SeriesScale scale) { return scale == SeriesScale::capFraction ? 1.25 : 2.0; }

double Frame::px(Date t) const {
    const double span = windowEnd - windowStart;
    // A zero or negative span puts every time at the left edge. Over a 7-day window, a time 3.5
    // days in gives f = 0.5, half the width.
    double f = span > 0 ? (t - windowStart) / span : 0;
    if (!(f >= 0)) f = 0; // NaN as well
    if (f > 1) f = 1;
    return top.x + f * top.width;
}

// Only values above axisTop are pinned. With axisTop 1.25, a value of 0.5 stands 40% of the height
// above the bottom.
double Frame::topY(double v) const { return top.bottom() - (std::min(v, axisTop) / axisTop) * top.height; }

double Frame::botY(double v) const {
    // NaN is drawn as zero, and values beyond barTop stop at the panel's top.
    const double c = std::clamp(std::isnan(v) ? 0.0 : v, 0.0, barTop);
    return bottom.bottom() - (c / barTop) * bottom.height;
}

Frame frame(const WeekSeries& s, double width, double height, const Padding& pad) {
    Frame f;
    const double topHeight =
        std::max(height - pad.top - pad.bottom - pad.panelGap - pad.bottomPanelHeight, 80.0);
    f.top = {pad.left, pad.top, width - pad.left - pad.right, topHeight};
    f.bottom = {pad.left, f.top.bottom() + pad.panelGap, f.top.width, pad.bottomPanelHeight};
    f.windowStart = s.windowStart;
    f.windowEnd = s.windowEnd;
    f.axisTop = valueAxisTop(s.scale);
    f.barTop = barAxisTop(s);
    return f;
}

std::optional<HoverTarget> target(const WeekSeries& s, PointD p, double width, double height,
                                  const Padding& pad) {
    if (!hasWindow(s)) return std::nullopt;
    const Frame f = frame(s, width, height, pad);
    // The bar band accepts 4 points of slack above and below. Bars are tested in session order,
    // and the first match wins.
    if (p.y >= f.bottom.y - 4 && p.y <= f.bottom.bottom() + 4) {
        for (const auto& bar : s.sessions) {
            const double x0 = f.px(bar.start);
            const double x1 = f.px(std::min(bar.end, s.windowEnd));
            // Hit spans reach 1 point left of the start and are at least 2 points wide, so very
            // short sessions stay hoverable. Ends are cut at the window's end.
            if (p.x >= x0 - 1 && p.x <= std::max(x1, x0 + 2)) {
                HoverTarget t;
                t.kind = HoverTarget::Kind::session;
                t.session = bar;
                return t;
            }
        }
        // A pointer in the bar band that misses every bar gets no target, not a curve point.
        return std::nullopt;
    }
    if (f.top.contains(p.x, p.y)) {
        // Dividing by at least 1 keeps a zero-width panel from producing infinity.
        double fraction = (p.x - f.top.x) / std::max(f.top.width, 1.0);
        if (std::isnan(fraction)) fraction = 0;
        fraction = std::clamp(fraction, 0.0, 1.0);
        HoverTarget t;
        t.kind = HoverTarget::Kind::curve;
        t.at = s.windowStart + fraction * (s.windowEnd - s.windowStart);
        return t;
    }
    return std::nullopt;
}

std::optional<double> interpolate(const std::vector<SeriesPoint>& points, Date date) {
    if (points.empty()) return std::nullopt;
    // Curves are in time order, so the first point at or after the date is found by bisection;
    // a hover move over a year-long history stays cheap.
    const auto it = std::lower_bound(points.begin(), points.end(), date,
                                     [](const SeriesPoint& p, Date d) { return p.t < d; });
    // Past the last point, the last value holds.
    if (it == points.end()) return points.back().used;
    // A date before the first point pairs that point with itself, so dt is 0 and its value is
    // returned.
    const SeriesPoint& prev = it == points.begin() ? *it : *(it - 1);
    const double dt = it->t - prev.t;
    if (dt > 0) return prev.used + ((date - prev.t) / dt) * (it->used - prev.used);
    return it->used;
}

std::optional<CurveValue> valueOnCurve(const WeekSeries& s, Date date) {
    // A date exactly at now reads the actual curve.
    const bool isForecast = date > s.now;
    const auto value = interpolate(isForecast ? s.forecastLikely : s.actual, date);
    if (!value) return std::nullopt;
    return CurveValue{*value, isForecast};
}

PointD tooltipOrigin(PointD p, double viewWidth, double viewHeight) {
    // The tooltip sits 14 points right of the pointer, or flips to the left when it would pass the
    // view's width. Vertically it starts 48 points above and is kept between 8 and viewHeight −
    // 104.
    const double ox = p.x + 14 + tooltipWidth <= viewWidth ? p.x + 14 : p.x - tooltipWidth - 14;
    const double oy = std::min(std::max(p.y - 48, 8.0), std::max(viewHeight - 96 - 8, 8.0));
    return {ox, oy};
}

std::string accessibilitySummary(const WeekSeries& s, const platform::TimeZone& zone) {
    const bool capped = s.scale == SeriesScale::capFraction;
    // The cap scale uses share digits, and the other scales use percent digits.
    std::string text =
        "This week's usage chart. " + (capped ? NumberText::shareDigits(s.usedNow) : NumberText::percentDigits(s.usedNow));
    text += s.scale == SeriesScale::typicalWeeks ? "% of a typical week" : "% of the weekly cap";
    text += " used so far.";
    if (s.crossing) text += " Projected to reach the limit " + TimeText::dayAndTime(*s.crossing, zone) + ".";
    return text;
}

} // namespace brimwell::WeekChart
