#pragma once

#include "Platform/Date.hpp"
#include "UsageEngine/EventTimeline.hpp"
#include "UsageModel/CategoryWeights.hpp"
#include "UsageModel/SessionBlock.hpp"
#include "UsageModel/UsageEvent.hpp"

#include <span>
#include <vector>

namespace brimwell::SessionWindows {

// The length of every 5-hour block, in seconds.
inline constexpr double span = 18'000.0;

// The 5-hour blocks of the events (any order), in time order: a block opens at an event at
// or after the open block's start + span and lasts exactly `span`. usedFraction and
// byModelClass hold log units, not yet fractions; isCurrent is start <= now < end. Never
// throws.
std::vector<SessionBlock> reconstruct(std::span<const UsageEvent> events, const CategoryWeights& weights, Date now);
std::vector<SessionBlock> reconstruct(const EventTimeline& events, Date now);

} // namespace brimwell::SessionWindows
