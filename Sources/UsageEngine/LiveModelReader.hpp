#pragma once

#include "Platform/Date.hpp"
#include "UsageEngine/EventTimeline.hpp"
#include "UsageModel/CategoryWeights.hpp"
#include "UsageModel/LiveModel.hpp"
#include "UsageModel/UsageEvent.hpp"

#include <vector>

namespace brimwell::LiveModelReader {

// The live model of the events with now - lookback < ts <= now (any order), weighed with
// `weights`, in one pass. Sessions come newest first, equal times by id.
LiveModel read(const std::vector<UsageEvent>& events, const CategoryWeights& weights, Date now,
               TimeInterval lookback = LiveModel::defaultLookback);

// The same over the pass's timeline, visiting only the events of the look-back.
LiveModel read(const EventTimeline& events, Date now, TimeInterval lookback = LiveModel::defaultLookback);

} // namespace brimwell::LiveModelReader
