#include "RavenmoorApp/Logic/WeekChartForecast.hpp"

#include <algorithm>
#include <cmath>

#include "RavenmoorApp/Logic/DashText.hpp"
#include "RavenmoorApp/Logic/WeekCopy.hpp"
#include "UsageEngine/TimeText.hpp"

namespace brimwell::WeekChart {
namespace {

// The now point followed by the curve's points strictly after now.
std::vector<SeriesPoint> future(const WeekSeries& s, const std::vector<SeriesPoint>& curve) {
    std::vector<SeriesPoint> points{{s.now, s.usedNow}};
    for (const auto& p : curve)
        if (p.t > s.now) points.push_back(p);
    return points;
}

std::string readoutText(double value, SeriesScale scale) {
    if (scale == SeriesScale::capFraction) return DashText::percentText(value);
    return DashText::fixed(value, 2) + "\u00D7";
}

} // namespace

Polyline linePath(const std::vector<SeriesPoint>& points, const Frame& f) {
    Polyline line;
    line.reserve(points.size());
    for (const auto& p : points) line.push_back({f.px(p.t), f.topY(p.used)});
    return line;
}

std::vector<Readout> layoutReadouts(std::vector<Readout> readouts, const Box& top, SeriesScale scale) {
    for (auto& r : readouts) r.labelY = r.trueY;
    if (readouts.size() == 2 && std::abs(readouts[0].labelY - readouts[1].labelY) < 15) {
        const double mean = (readouts[0].labelY + readouts[1].labelY) / 2;
        const bool firstHigher = readouts[0].labelY <= readouts[1].labelY;
        readouts[firstHigher ? 0 : 1].labelY = mean - 7.5;
        readouts[firstHigher ? 1 : 0].labelY = mean + 7.5;
    }
    const double x = top.right();
    for (auto& r : readouts) {
        r.labelY = std::clamp(r.labelY, top.y + 6, top.bottom() - 6);
        r.hasLeader = std::abs(r.labelY - r.trueY) > 1;
        r.textX = r.hasLeader ? x + 12 : x + 9;
        r.text = readoutText(r.value, scale);
    }
    return readouts;
}

ForecastLayout forecastLayout(const WeekSeries& s, const Frame& f, std::optional<double> whatIfFactor,
                              const platform::TimeZone& zone) {
    ForecastLayout out;
    const double landing = s.coneLikelyEnd.used;
    out.nowX = f.px(s.now);
    out.endX = f.px(s.windowEnd);
    out.landingY = f.topY(landing);
    if (s.limitLevel) out.limitY = f.topY(*s.limitLevel);

    if (s.norm.hasTypicalCurve() && !s.baseline.empty()) out.baseline = linePath(s.baseline, f);
    if (s.forecastLikely.empty()) return out;
    out.hasForecast = true;

    const auto likely = future(s, s.forecastLikely);
    out.cone = linePath(future(s, s.forecastHigh), f);
    auto low = linePath(future(s, s.forecastLow), f);
    out.cone.insert(out.cone.end(), low.rbegin(), low.rend());

    if (s.limitLevel) {
        const double limit = *s.limitLevel;
        const double limitY = f.topY(limit);
        if (landing > limit && s.crossing) {
            std::vector<SeriesPoint> after;
            for (const auto& p : likely)
                if (p.t >= *s.crossing) after.push_back(p);
            if (after.size() >= 2) {
                Polyline region = linePath(after, f);
                region.push_back({f.px(s.windowEnd), limitY});
                region.push_back({f.px(*s.crossing), limitY});
                out.overRegion = std::move(region);
            }
            if (limitY - f.topY(landing) >= 18) {
                const double x = std::min(f.px(s.windowEnd) - 2, f.top.right() - 4) - 60;
                // Appended, not "+" + text: GCC 12 at -O3 misreads that as an overlapping copy.
                std::string label = "+";
                label += DashText::percentDigits(landing - limit);
                label += "% over";
                out.overLabel = CentredLabel{std::move(label), {x, f.topY((landing + limit) / 2)}};
            }
        } else if (landing < 0.65 * limit && s.norm.supportsUnderUseClaims()) {
            Polyline region = linePath(likely, f);
            region.push_back({f.px(s.windowEnd), limitY});
            region.push_back({f.px(s.now), limitY});
            out.unspentRegion = std::move(region);
            const auto unspent = DashText::unspentPercent(landing, limit);
            out.unspentLabel = CentredLabel{(unspent ? std::to_string(*unspent) : std::string("\u2014")) + "% unspent",
                                            {(f.px(s.now) + f.px(s.windowEnd)) / 2 - 40,
                                             f.topY((landing + limit) / 2) - 8}};
        }
    }

    out.likely = linePath(likely, f);

    if (s.crossing && s.limitLevel) {
        const double x = f.px(*s.crossing);
        const double y = f.topY(*s.limitLevel);
        const double xr = std::min(x - 8, f.top.right() - 6);
        const char* verb = WeekCopy::ranOut(s) ? "ran out " : "runs out ";
        out.runOut = RunOutMarker{{x, y}, verb + TimeText::shortStamp(*s.crossing, zone), xr - 7, xr, y + 16};
    }

    std::vector<Readout> readouts;
    const auto readout = [&](Readout::Role role, double value) {
        Readout r;
        r.role = role;
        r.value = value;
        r.trueY = f.topY(value);
        return r;
    };
    readouts.push_back(readout(Readout::Role::landing, landing));
    if (whatIfFactor) {
        const double factor = *whatIfFactor;
        std::vector<SeriesPoint> ghost;
        for (const auto& p : s.ghost(factor))
            if (p.t >= s.now) ghost.push_back(p);
        out.ghost = linePath(ghost, f);
        readouts.push_back(readout(Readout::Role::ghost, s.ghostLanding(factor)));
    }
    out.readouts = layoutReadouts(std::move(readouts), f.top, s.scale);
    return out;
}

bool overLabelFits(const Box& labelBox, const ForecastLayout& layout) {
    if (layout.runOut) {
        // The 9-point dot with its 2-point ring, and 2 points of air around the text.
        const double reach = 4.5 + 1 + 2;
        const PointD dot = layout.runOut->dot;
        const bool clearOfDot = labelBox.right() <= dot.x - reach || labelBox.x >= dot.x + reach ||
                                labelBox.bottom() <= dot.y - reach || labelBox.y >= dot.y + reach;
        if (!clearOfDot) return false;
    }
    return labelBox.bottom() <= layout.limitY;
}

NowAndReset nowAndReset(const WeekSeries& s, const Frame& f) {
    return {f.px(s.now), f.px(s.windowStart), f.px(s.windowEnd), s.boundaryEstimated,
            s.boundaryEstimated ? "RESET?" : "RESET"};
}

} // namespace brimwell::WeekChart
