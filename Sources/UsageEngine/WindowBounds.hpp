#pragma once

#include "Platform/Date.hpp"

#include <optional>

namespace brimwell {

// The first reset of the `length`-periodic series through `reset` that lies strictly after
// `now` (a reset exactly at now moves one full length on); a later reset stays. Stays on
// that grid even for resets so far back that the plain formula would lose precision.
Date rollForward(Date reset, Date now, TimeInterval length);

// A reported reset time (seconds since 1970) as a date, or absent when it cannot describe
// the window: not finite, or more than one window length (plus an hour of slack for
// rounded reset times) after the moment it was reported (`reportedAt`) or after now. A
// value in milliseconds lands here; letting it through would stretch every curve from now
// to the reset over millions of hours. Past resets stay: they are rolled forward.
std::optional<Date> plausibleReset(double resetSince1970, Date reportedAt, Date now, TimeInterval length);

} // namespace brimwell
