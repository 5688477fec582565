/*
 * Lays out the popover's week chart for one canvas size. axisTop sets the value range, then make
 * maps time through the series' x() across the plot width and maps values up from the plot's
 * bottom. It builds the cap line, the forecast band, the actual and likely lines, the now dot and
 * the landing label. Each forecast starts at now with the current use, so it joins the actual
 * line.
 */
#include "RavenmoorApp/Logic/MiniChartModel.hpp"

#include "RavenmoorApp/Logic/NumberText.hpp"
#include "RavenmoorApp/Logic/WeekCopy.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell {

double MiniChartModel::axisTop(const WeekSeries& s) {
    // Example: a limit of 1.0 with a high forecast ending at 1.2 gives max(1.15, 1.272) = 1.272.
    const double l = s.limitLevel ? *s.limitLevel * 1.15 : 1.15;
    const double highEnd = s.forecastHigh.empty() ? 0.0 : s.forecastHigh.back().used;
    const double m = std::max({s.coneLikelyEnd.used, highEnd, s.usedNow});
    return std::max(l, m * 1.06);
}

MiniChartModel MiniChartModel::make(const WeekSeries& s, double width, double height, Margins margins) {
    MiniChartModel out;
    // A window whose end is not after its start returns the default model, with `empty` still set.
    if (!(s.windowEnd > s.windowStart)) return out;
    out.empty = false;
    // The plot starts at x 0, and its width and height are kept at 1 or more.
    out.plot = {0, margins.top, std::max(width - margins.right, 1.0), std::max(height - margins.top - margins.bottom, 1.0)};
    out.axisMax = axisTop(s);
    const Box plot = out.plot;
    const double axisMax = out.axisMax;

    auto px = [&](Date t) { return plot.x + plot.width * s.x(t); };
    // A NaN value or axis sits on the bottom edge rather than poisoning the path.
    auto py = [&](double v) {
        const double clamped = std::isnan(v) ? 0.0 : std::clamp(v, 0.0, axisMax);
        const double y = plot.bottom() - plot.height * clamped / axisMax;
        return std::isfinite(y) ? y : plot.bottom();
    };
    auto polyline = [&](const std::vector<SeriesPoint>& points) {
        std::vector<PointD> out;
        out.reserve(points.size());
        for (const auto& p : points) out.push_back({px(p.t), py(p.used)});
        return out;
    };
    auto afterNow = [&](const std::vector<SeriesPoint>& points) {
        // Only points strictly after now are kept, so a forecast that starts exactly at now does
        // not repeat the now point.
        std::vector<SeriesPoint> out{{s.now, s.usedNow}};
        for (const auto& p : points)
            if (p.t > s.now) out.push_back(p);
        return out;
    };

    if (s.limitLevel) out.capY = py(*s.limitLevel);

    if (!s.forecastHigh.empty() && !s.forecastLow.empty()) {
        const auto upper = afterNow(s.forecastHigh);
        const auto lower = afterNow(s.forecastLow);
        out.band = polyline(upper);
        // The lower edge is appended in reverse, so the polygon runs right along the high forecast
        // and back left along the low one.
        for (auto it = lower.rbegin(); it != lower.rend(); ++it) out.band.push_back({px(it->t), py(it->used)});
    }
    out.bandStartX = px(s.now);
    out.bandEndX = px(s.windowEnd);

    out.actual = polyline(s.actual);
    const auto likely = afterNow(s.forecastLikely);
    // When no forecast point lies after now, the list holds only the now point and no line is
    // drawn.
    if (likely.size() >= 2) out.likely = polyline(likely);

    out.nowX = px(s.now);
    out.nowDotY = py(s.usedNow);

    const double landing = s.coneLikelyEnd.used;
    // Keeps the label 5 points inside the plot. The max handles a plot under 10 points tall, where
    // both bounds become plot.y + 5.
    auto clampY = [&](double y) { return std::clamp(y, plot.y + 5, std::max(plot.bottom() - 5, plot.y + 5)); };
    double y = clampY(py(landing));
    if (s.limitLevel) {
        const double yc = py(*s.limitLevel);
        // Keeps the label 9 points off the cap line, below it when the landing is under the cap (y
        // grows downwards). Example: a cap at y 40 and a landing at y 44 moves the label to 49.
        if (std::fabs(y - yc) < 9) y = clampY(landing < *s.limitLevel ? yc + 9 : yc - 9);
    }
    out.landingY = y;
    if (!WeekCopy::resetKnown(s)) {
        out.landingLabel = "\u2014"; // nothing is projected without a reset
    } else if (s.scale == SeriesScale::capFraction) {
        out.landingLabel = NumberText::sharePercent(landing);
    } else {
        out.landingLabel = std::isfinite(landing) ? NumberText::fixed(landing, 1) + "\u00D7" : "\u2014";
    }
    return out;
}

} // namespace brimwell
