#pragma once

#include <optional>

// The live forecast's settings, the same knobs the back-test scores.
namespace brimwell::ForecastTuning {

inline constexpr bool useBottomUpForecast = true;
// Recency weights of the shape forecasts are e^(-age / 86400): a day-old step weighs 1/e.
inline constexpr std::optional<double> defaultRecencyHalfLife = 86'400.0;
inline constexpr double defaultIntensityShrinkage = 0;
inline constexpr double defaultRecencyWeight = 1;

} // namespace brimwell::ForecastTuning
