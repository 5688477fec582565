#pragma once

#include <optional>
#include <string>
#include <vector>

#include "RavenmoorApp/Logic/Geometry.hpp"
#include "RavenmoorApp/Logic/PlotGeometry.hpp"
#include "UsageModel/WeekSeries.hpp"

namespace brimwell {

// Everything the popover's small week chart draws, laid out for one canvas size: the cap
// line, the forecast band, the burned-so-far line, the likely forecast, the now marker and
// the landing label. Built once per snapshot and size; painting only strokes and fills it.
struct MiniChartModel {
    struct Margins {
        double right = 34;
        double top = 8;
        double bottom = 10;
    };

    bool empty = true;                 // a window without length draws nothing
    Box plot;
    double axisMax = 1.15;
    std::optional<double> capY;         // the dashed cap line, when the week has a limit
    std::vector<PointD> band;           // closed polygon; empty without high and low forecasts
    double bandStartX = 0;              // the band's gradient runs from now ...
    double bandEndX = 0;                // ... to the window's end
    std::vector<PointD> actual;         // polyline of use so far; empty draws no area or line
    std::vector<PointD> likely;         // now and the likely forecast after it; drawn with 2+
    double nowX = 0;
    double nowDotY = 0;
    double landingY = 0;
    std::string landingLabel;           // "80%" or "1.2×"; "—" without a known reset

    // The layout of `series` on a canvas `width` x `height` with the given margins. Pure;
    // never throws.
    static MiniChartModel make(const WeekSeries& series, double width, double height, Margins margins);

    // The top of the value axis: at least 15 % above the cap (or 1.15) and 6 % above the
    // landing, the high forecast's end and the use now.
    static double axisTop(const WeekSeries& series);

    bool operator==(const MiniChartModel&) const = default;
};

} // namespace brimwell
