#pragma once

#include <string>
#include <vector>

#include "Platform/Date.hpp"
#include "UsageEngine/ThresholdAlerts.hpp"

namespace brimwell::ProbeText {

// The notification probe's fixed samples and the lines it prints, as plain values, so the
// exact output can be checked without a desktop.

// One sample banner: the alert, how many seconds after the start it is shown, and its
// identifier ("vrx-probe-" + window raw value + "-" + threshold; the same every run).
struct Sample {
    ThresholdAlert alert;
    int delaySeconds = 0;
    std::string identifier;
};

// The three samples at `now`: 90 % of the session (reset in 80 min, at once), 95 % and 99 %
// of the week (reset in 2 days, after 3 and 6 seconds).
std::vector<Sample> samples(Date now);

// "posted 90% session5h (+0s): <title>".
std::string postedLine(const Sample& sample);

// "FAILED 90% session5h: <why>", for a banner the desktop refused.
std::string failedLine(const Sample& sample, const std::string& why);

// Four spaces and the banner's body at `now`.
std::string bodyLine(const Sample& sample, Date now);

// "requestAuthorization granted=true" / "=false".
std::string grantedLine(bool granted);

// "requestAuthorization failed: <why>", when the permission could not be learned.
std::string authorizationFailedLine(const std::string& why);

// "delivered and sitting in Notification Center: <n>" followed by one "  · <identifier>"
// line per delivered banner, in the order given.
std::vector<std::string> deliveredLines(const std::vector<std::string>& identifiers);

inline constexpr const char* notBundledLine = "not bundled \u2014 run the binary inside Brimwell.app";
inline constexpr const char* notAuthorizedLine = "not authorized \u2014 no banners will be posted";

} // namespace brimwell::ProbeText
