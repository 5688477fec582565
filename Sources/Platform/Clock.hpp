#pragma once

#include "Platform/Date.hpp"

namespace brimwell::platform {

// The system clock's current instant. Pure code takes `now` as an argument; only the
// places that start a pass or a run read the clock, through this.
Date systemNow();

} // namespace brimwell::platform
