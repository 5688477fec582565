#pragma once

#include "Platform/Date.hpp"
#include "UsageEngine/EventTimeline.hpp"
#include "UsageModel/CategoryWeights.hpp"
#include "UsageModel/ModelClass.hpp"
#include "UsageModel/UsageEvent.hpp"
#include "UsageModel/WeeklyNorm.hpp"

#include <optional>
#include <span>
#include <utility>
#include <vector>

// The engine's operations on the model's WeeklyNorm: learning it from earlier windows and the
// two statistics behind it. Pure; none throws.
namespace brimwell::WeeklyNormLearning {

// The norm of the window starting at windowStart, from the totals (log units, filtered) of up
// to `lookback` earlier windows of `span` seconds, most recent first: the median of the
// totals above 0, with its cone; without any, the use so far this window (basis
// currentPace); else WeeklyNorm::empty(). The walk stops at the first earlier window that
// begins before earliestEvent; windows ending after now give no sample.
WeeklyNorm learn(std::span<const UsageEvent> events, const CategoryWeights& weights, Date windowStart, double span,
                 Date now, int lookback, OpusOnly opusOnly, std::optional<ModelBucket> bucket,
                 std::optional<Date> earliestEvent);
WeeklyNorm learn(const EventTimeline& events, Date windowStart, double span, Date now, int lookback,
                 OpusOnly opusOnly, std::optional<ModelBucket> bucket, std::optional<Date> earliestEvent);

// The median: 0 for an empty list, the mean of the two middle values for an even count.
double median(std::vector<double> values);

// The cone multipliers (high, low): (1.1, 0.74) with fewer than 2 samples or typical <= 0;
// otherwise blended toward the largest and smallest sample over typical, high kept within
// 1.05...2.5 and low within 0.3...0.95.
std::pair<double, double> cone(const std::vector<double>& samples, double typical);

} // namespace brimwell::WeeklyNormLearning
