#pragma once

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"
#include "UsageModel/UsageSnapshot.hpp"

namespace brimwell::PreviewData {

// A complete, made-up snapshot of a week that runs over pace, placed around `now`: the Opus
// allowance runs dry about 14 hours ahead, the all-models week is well ahead of its
// baseline, the current session is young. Lets a user without history see every view
// filled and gives the screenshot dumps a fixed picture. Reads nothing; the day cells
// start at local midnights in `zone` (the user's current one by default). Never throws.
UsageSnapshot overPace(Date now, const platform::TimeZone& zone = platform::TimeZone::current());

} // namespace brimwell::PreviewData
