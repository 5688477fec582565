#pragma once

#include <cstddef>

namespace brimwell::WalkLimits {

// Every walk over time is bounded by its count of steps, never only by its end time: an end
// far in the future, or a step too small to move a large instant, must not hang a pass.

// Hourly steps: 400 days, the engine's longest horizon. A curve that would need more ends
// with one long step to its end time.
inline constexpr std::size_t maxHourlySteps = 9'600;

// Calendar-day steps: far beyond any history the engine sees.
inline constexpr std::size_t maxDailySteps = 100'000;

} // namespace brimwell::WalkLimits
