#pragma once

#include <optional>

#include "UsageModel/JsonFwd.hpp"

#include "Platform/Date.hpp"
#include "UsageModel/WindowKind.hpp"

namespace brimwell {

// How far a meter's used fraction can be trusted.
struct Confidence {
    bool anchored = false;                    // tied to a gauge reading inside this period
    std::optional<TimeInterval> secondsSinceAnchor; // age of that reading; absent when not anchored
    double estimatedError = 0.5;              // as a fraction of the cap

    // The confidence of every meter that is not anchored: no age, error 0.5.
    static Confidence unknown() { return {}; }

    bool operator==(const Confidence&) const = default;
};

// One meter: how much of a window's cap is used, where the window stands in time, and how
// that compares with a typical pace.
struct WindowState {
    WindowKind kind = WindowKind::session5h;
    double used = 0;                   // 0 nothing, 1 the limit; kept within 0..1.5
    Date windowStart;
    std::optional<Date> resetsAt;
    double elapsedFraction = 0;        // of the window's nominal length, 0..1
    double baselineFraction = 0;       // what a typical pace would have used by now
    double paceVsBaseline = 0;         // 1 on pace, above 1 faster
    Confidence confidence;

    bool operator==(const WindowState&) const = default;
};

void to_json(nlohmann::json& j, const Confidence& c);
void from_json(const nlohmann::json& j, Confidence& c);
void to_json(nlohmann::json& j, const WindowState& s);
void from_json(const nlohmann::json& j, WindowState& s);

} // namespace brimwell
