#pragma once

#include "Platform/Date.hpp"
#include "UsageModel/Anchor.hpp"
#include "UsageModel/GaugeReading.hpp"
#include "UsageModel/UsageEvent.hpp"

#include <cstddef>
#include <vector>

namespace brimwell::bench {

// A year of a heavy user ending at `end`, oldest first: busy weekdays and quiet weekends,
// working hours, sessions with gaps, several models and efforts. `eventCount` sets the
// density (about that many events); the same seed always gives the same history.
struct HeavyHistory {
    std::vector<UsageEvent> events;
    std::vector<Anchor> anchors; // session ceilings and weekly limit notices with resets
    GaugeReading gauge;          // captured two minutes before `end`
};

HeavyHistory makeHeavyHistory(std::size_t eventCount, Date end);

} // namespace brimwell::bench
