#include "RavenmoorApp/Logic/WeekChartForecast.hpp"

#include <algorithm>
#include <cmath>

#include "RavenmoorApp/Logic/DashText.hpp"
#include "RavenmoorApp/Logic/NumberText.hpp"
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
    if (scale == SeriesScale::capFraction) return NumberText::sharePercent(value);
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

namespace {

// Whether the segment a–b passes through `box` (its edges included): the segment clipped to
// the box's slab in x and then in y leaves something.
bool crosses(PointD a, PointD b, const Box& box) {
    if (std::max(a.x, b.x) < box.x || std::min(a.x, b.x) > box.right() || std::max(a.y, b.y) < box.y ||
        std::min(a.y, b.y) > box.bottom())
        return false;
    double t0 = 0, t1 = 1;
    const auto clip = [&](double from, double delta, double low, double high) {
        if (delta == 0) return from >= low && from <= high;
        double ta = (low - from) / delta, tb = (high - from) / delta;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        return t0 <= t1;
    };
    return clip(a.x, b.x - a.x, box.x, box.right()) && clip(a.y, b.y - a.y, box.y, box.bottom());
}

bool crosses(const Polyline& line, const Box& box) {
    if (line.size() == 1) return box.contains(line[0].x, line[0].y);
    for (std::size_t i = 1; i < line.size(); ++i)
        if (crosses(line[i - 1], line[i], box)) return true;
    return false;
}

} // namespace

std::optional<Box> placeOverLabel(const ForecastLayout& layout, const Box& top, double width, double height) {
    if (!layout.overLabel || !(width > 0) || !(height > 0)) return std::nullopt;
    const double left = std::max(layout.nowX, top.x) + labelAir;
    const double right = std::min(layout.endX, top.right()) - labelAir;
    const double upper = top.y + labelAir;
    const double lower = layout.limitY - labelAir;
    if (right - left < width || lower - upper < height) return std::nullopt;

    const auto clear = [&](const Box& b) {
        const Box around{b.x - labelAir, b.y - labelAir, b.width + 2 * labelAir, b.height + 2 * labelAir};
        if (crosses(layout.likely, around) || crosses(layout.cone, around)) return false;
        // The cone is closed: its last point joins its first.
        if (layout.cone.size() > 2 && crosses(layout.cone.back(), layout.cone.front(), around)) return false;
        if (layout.runOut) {
            const double ring = 4.5 + 1; // the 9-point dot and half its 2-point ring
            const PointD dot = layout.runOut->dot;
            const double dx = dot.x - std::clamp(dot.x, around.x, around.right());
            const double dy = dot.y - std::clamp(dot.y, around.y, around.bottom());
            if (dx * dx + dy * dy < ring * ring) return false;
        }
        return true;
    };

    // Every spot on a two-point grid, nearest to where the label belongs first.
    const PointD want{layout.overLabel->centre.x - width / 2, layout.overLabel->centre.y - height / 2};
    if (want.x >= left && want.x + width <= right && want.y >= upper && want.y + height <= lower &&
        clear(Box{want.x, want.y, width, height}))
        return Box{want.x, want.y, width, height};
    struct Spot {
        double x, y, distance;
    };
    std::vector<Spot> spots;
    for (double y = upper; y + height <= lower; y += 2)
        for (double x = left; x + width <= right; x += 2)
            spots.push_back({x, y, (x - want.x) * (x - want.x) + (y - want.y) * (y - want.y)});
    std::stable_sort(spots.begin(), spots.end(), [](const Spot& a, const Spot& b) { return a.distance < b.distance; });
    for (const Spot& spot : spots) {
        const Box b{spot.x, spot.y, width, height};
        if (clear(b)) return b;
    }
    return std::nullopt;
}

Box runOutPlate(const RunOutMarker& marker, double nowX, double right, double width, double height) {
    Box plate{marker.plateRight - width - 17, marker.textMidY - height / 2 - 2.5, width + 17, height + 5};
    // Left of now the burned-so-far line climbs towards the limit (through the dot itself when
    // the moment is past), and a plate across the now line, painted after it, would hide it:
    // the plate keeps to the future, a point clear of the line and a half wide.
    if (plate.x < nowX + 2) plate.x = std::max(marker.dot.x, nowX) + 8;
    // Late in the week the future is narrower than the text, and past the plot's edge the
    // readouts stand and the widget ends. Before now the burned-so-far line is at most at the
    // limit, so the plate stands above the limit there, mirrored about it.
    if (plate.right() > right - 6) {
        plate.x = nowX - 2 - plate.width;
        plate.y = 2 * marker.dot.y - plate.bottom();
    }
    return plate;
}

Box placeUnspentLabel(const ForecastLayout& layout, const Box& top, double width, double height) {
    const PointD centre = layout.unspentLabel ? layout.unspentLabel->centre : PointD{layout.nowX, layout.landingY};
    Box box{centre.x - width / 2, centre.y - height / 2, width, height};
    const double clear = 2 + labelAir;
    // Late in the week the middle of the future lies closer to now than half the text.
    const double right = std::min(layout.endX, top.right()) - clear;
    if (box.right() > right) box.x = right - width;
    if (box.x < layout.nowX + clear) box.x = layout.nowX + clear;
    return box;
}

NowAndReset nowAndReset(const WeekSeries& s, const Frame& f) {
    return {f.px(s.now), f.px(s.windowStart), f.px(s.windowEnd), s.boundaryEstimated,
            s.boundaryEstimated ? "RESET?" : "RESET"};
}

} // namespace brimwell::WeekChart
