#pragma once

#include "UsageModel/GaugeReading.hpp"

#include <optional>
#include <string_view>

namespace brimwell {

// The part of Claude Code's status JSON (the helper's standard input) the system reads.
// Only ever decoded; no equality.
struct StatusLineInput {
    struct RL {
        std::optional<double> used_percentage; // 0 to 100
        std::optional<double> resets_at;       // seconds since 1970
    };
    struct RateLimits {
        std::optional<RL> five_hour;
        std::optional<RL> seven_day;
        std::optional<RL> seven_day_opus;
    };

    std::optional<RateLimits> rate_limits;

    // The input in one status JSON document; absent when it is not one JSON object or a named
    // key has the wrong type (a number written as a string, a boolean, ...). Null or a missing
    // key is an absent field, other keys are ignored, a non-finite number reads as absent.
    // Never throws, whatever the bytes.
    static std::optional<StatusLineInput> decode(std::string_view text);

    // A reading with this time (seconds since 1970) and source holding every present window
    // under its key, values copied unchanged; absent when rate_limits is absent or no present
    // window has a used_percentage.
    std::optional<GaugeReading> gaugeReading(double capturedAt, std::string_view source) const;
};

} // namespace brimwell
