#pragma once

#include "Platform/Date.hpp"
#include "UsageEngine/BottomUpForecast.hpp"
#include "UsageEngine/CompositeForecast.hpp"
#include "UsageEngine/ForecastShape.hpp"
#include "UsageModel/Projection.hpp"
#include "UsageModel/WindowKind.hpp"

#include <optional>

namespace brimwell::ProjectionEngine {

// One window's outlook to its reset (limit 1.0, crossings searched after now), from the
// first forecast present: bottom-up, then composite, then shape (with shareNow), else the
// linear blend of recentRate and baselineRate (fractions per second) with fastRate as the
// fast edge. Rates, used and elapsedFraction are read only by the methods that need them.
// Pure; never throws.
Projection project(WindowKind window, double used, Date now, std::optional<Date> resetsAt, double recentRate,
                   double baselineRate, double fastRate, const std::optional<ForecastShape>& shape,
                   double shareNow, const std::optional<CompositeForecast>& composite, double elapsedFraction,
                   const std::optional<BottomUpForecast>& bottomUp);

} // namespace brimwell::ProjectionEngine
