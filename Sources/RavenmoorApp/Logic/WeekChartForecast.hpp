#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/TimeZone.hpp"
#include "RavenmoorApp/Logic/WeekChartFrame.hpp"

namespace brimwell::WeekChart {

// Where the week is headed, as polylines, regions, labels and readouts in the frame's
// coordinates. The paint function strokes and fills them in this order: baseline, cone,
// over or unspent region, likely line, ghost, run-out dot, readouts; the labels (over,
// unspent, run-out) on their plates only after every other line of the chart, so that no
// line runs through their words.

using Polyline = std::vector<PointD>;

// The points of a curve mapped through the frame (x = px(t), y = topY(used)), in order.
Polyline linePath(const std::vector<SeriesPoint>& points, const Frame& f);

// A text centred on a point.
struct CentredLabel {
    std::string text;
    PointD centre;
    bool operator==(const CentredLabel&) const = default;
};

// The dot where the likely forecast reaches the limit and its "runs out …" text ("ran out …"
// once that moment has passed), whose right edge sits at textRight, vertically centred on
// textMidY. The plate around the text is laid out by the paint function once it has
// measured the text.
struct RunOutMarker {
    PointD dot;
    std::string text;
    double textRight = 0; // xr - 7
    double plateRight = 0; // xr
    double textMidY = 0;
    bool operator==(const RunOutMarker&) const = default;
};

// The plate behind the run-out text of `width` × `height` points, the text 10 points in from
// its left edge and 7 from its right, 2.5 from top and bottom: left of the dot when it fits
// between the now line (at `nowX`) and the dot, else right of both. Left of now it would meet
// the burned-so-far line, and across the now line it would hide it. When that would pass 6
// points inside the plot's `right` edge, it stands left of now above the limit line instead,
// as far above it as it would have stood below. The text is centred on the plate's height.
Box runOutPlate(const RunOutMarker& marker, double nowX, double right, double width, double height);

// One value label at the top panel's right edge, after the overlap rule and the clamp.
struct Readout {
    enum class Role { landing, ghost }; // landing: tint, bold; ghost: primary, semibold
    Role role = Role::landing;
    double value = 0;
    double trueY = 0;     // where the value lies
    double labelY = 0;    // where its text stands
    bool hasLeader = false;
    double textX = 0;     // leading edge of the text
    std::string text;
    bool operator==(const Readout&) const = default;
};

// The readouts laid out against the top panel: two closer than 15 points are spread 15
// apart around their mean, each label is kept 6 points inside the panel's height, and a
// label more than 1 point from its value gets a leader.
std::vector<Readout> layoutReadouts(std::vector<Readout> readouts, const Box& top, SeriesScale scale);

struct ForecastLayout {
    std::optional<Polyline> baseline;     // dashed, faint
    bool hasForecast = false;             // false: nothing below is drawn
    Polyline cone;                        // closed: future high, then future low reversed
    std::optional<Polyline> overRegion;   // closed
    std::optional<CentredLabel> overLabel;
    std::optional<Polyline> unspentRegion; // closed
    std::optional<CentredLabel> unspentLabel;
    Polyline likely;                      // from the now point on
    std::optional<RunOutMarker> runOut;
    std::optional<Polyline> ghost;
    std::vector<Readout> readouts;
    // For the gradients: the x of now and of the window's end, the y of landing and limit.
    double nowX = 0;
    double endX = 0;
    double landingY = 0;
    double limitY = 0;
};

// The forecast layer of a series in a frame, with the what-if ghost when a factor is given.
// Texts of dates follow `zone`. Never throws.
ForecastLayout forecastLayout(const WeekSeries& s, const Frame& f, std::optional<double> whatIfFactor,
                              const platform::TimeZone& zone);

// Where the "+N% over" label stands, its text `width` × `height` points as the painter
// measured it: the free spot nearest to overLabel's centre, at least labelAir points clear of
// the likely line, the cone's edges, the run-out dot (its ring included), the top panel's top
// and the limit line, between now and the window's end. A spent week clips the likely line to
// the panel's top edge, where the centre lies; a late crossing runs the line through it. Absent
// when there is no label or no spot is free.
inline constexpr double labelAir = 4;
std::optional<Box> placeOverLabel(const ForecastLayout& layout, const Box& top, double width, double height);

// Where the "N% unspent" text of `width` × `height` points stands: centred on unspentLabel's
// centre, moved right so that its plate (labelAir to either side) keeps two points clear of
// the now line, and back left so that it ends two points inside the window's end and the
// plot; the now line wins when the future is narrower than the plate.
Box placeUnspentLabel(const ForecastLayout& layout, const Box& top, double width, double height);

// The "NOW" and boundary marks of the window: "RESET?" and dashed faint lines when the
// boundary is estimated, "RESET" and solid lines otherwise.
struct NowAndReset {
    double nowX = 0;
    double startX = 0;
    double endX = 0;
    bool estimated = false;
    std::string resetLabel;
};
NowAndReset nowAndReset(const WeekSeries& s, const Frame& f);

} // namespace brimwell::WeekChart
