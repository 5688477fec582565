#pragma once

#include "Platform/Date.hpp"
#include "UsageModel/WindowKind.hpp"

#include <optional>
#include <string>
#include <string_view>

// The words for a window whose limit is reached. The verdict and the alert at a reading of
// 100 % announce the same moment, so whichever of them the user sees names it alike (the
// Opus verdict adds that no weekly lockout is projected).
namespace brimwell::LimitReached {

// "Session limit reached", "Weekly limit reached", "Opus limit reached".
std::string_view headline(WindowKind kind);

// What the reached limit does until its window resets at `resetsAt`, counted from `now`:
// "Full lockout until reset in 2d 23h."; without a reset, "Full lockout until the next
// reset.". Never throws beyond allocation.
std::string untilReset(WindowKind kind, Date now, std::optional<Date> resetsAt);

} // namespace brimwell::LimitReached
