#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "UsageModel/JsonFwd.hpp"

#include "UsageModel/RawEnum.hpp"

namespace brimwell {

// What a typical window of a limit looks like: its whole total, the earlier totals it was
// learned from, and the multipliers of the forecast cone.
struct WeeklyNorm {
    // How the typical total was formed.
    enum class Basis {
        median,      // three or more earlier windows
        mean,        // two earlier windows
        single,      // one earlier window
        currentPace, // none; the current window's use so far
        none,        // nothing to go on
    };

    double rawTypicalTotal = 0;  // log units, before any calibration scale
    std::vector<double> samples; // totals of the earlier windows, log units, most recent first
    Basis basis = Basis::none;
    double coneHigh = 1.1;       // multiplier of the typical total, upper cone edge
    double coneLow = 0.74;       // multiplier of the typical total, lower cone edge

    // The norm with nothing to go on: total 0, no samples, basis none, cone 1.1 and 0.74.
    static WeeklyNorm empty() { return {}; }

    std::int64_t sampleCount() const { return static_cast<std::int64_t>(samples.size()); }
    // The typical total in a window's unit, given that window's calibration scale.
    double scaled(double scale) const { return scale * rawTypicalTotal; }
    // At least two earlier windows back a claim that the user is under-using.
    bool supportsUnderUseClaims() const;
    // At least one earlier window stands behind the baseline curve.
    bool hasTypicalCurve() const;
    // What the baseline curve stands for, e.g. "last week"; empty for basis none.
    std::string_view curveLabel() const;

    bool operator==(const WeeklyNorm&) const = default;
};

template <>
struct RawEnumTraits<WeeklyNorm::Basis> {
    static constexpr std::array<RawCase<WeeklyNorm::Basis>, 5> cases{{
        BRIMWELL_RAW_CASE(WeeklyNorm::Basis, median),
        BRIMWELL_RAW_CASE(WeeklyNorm::Basis, mean),
        BRIMWELL_RAW_CASE(WeeklyNorm::Basis, single),
        BRIMWELL_RAW_CASE(WeeklyNorm::Basis, currentPace),
        BRIMWELL_RAW_CASE(WeeklyNorm::Basis, none),
    }};
};

BRIMWELL_DECLARE_RAW_ENUM_JSON(WeeklyNorm::Basis);
void to_json(nlohmann::json& j, const WeeklyNorm& n);
void from_json(const nlohmann::json& j, WeeklyNorm& n);

} // namespace brimwell
