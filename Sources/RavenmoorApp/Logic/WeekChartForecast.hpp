#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/TimeZone.hpp"
#include "RavenmoorApp/Logic/WeekChartFrame.hpp"

namespace brimwell::WeekChart {

// Where the week is headed, as polylines, regions, labels and readouts in the frame's
// coordinates. The paint function strokes and fills them in this order: baseline, cone,
// over or unspent region with its label, likely line, run-out marker, ghost, readouts.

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

// Whether the "+N% over" label, drawn in `labelBox` (its text's box as the painter measured it
// around overLabel's centre), may stand: it gives way, as the reset labels give way to "NOW",
// when the box comes within 2 points of the run-out dot (its ring included) or reaches down
// across the limit line. A crossing late in the week puts the dot right under it.
bool overLabelFits(const Box& labelBox, const ForecastLayout& layout);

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
