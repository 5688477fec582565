#pragma once

#include "Platform/Date.hpp"
#include "UsageModel/WindowKind.hpp"
#include "UsageModel/WindowState.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brimwell {

// One crossed level of one window, to announce now.
struct ThresholdAlert {
    // The level of a reading at or past the limit: the limit itself, announced as reached.
    static constexpr std::int64_t reachedLevel = 100;

    WindowKind window = WindowKind::session5h;
    std::int64_t threshold = 0; // percent
    double used = 0;            // the meter's used fraction (1.0 = 100 %)
    std::optional<Date> resetsAt;

    // True from 99 % on.
    bool isCritical() const { return threshold > 98; }
    // "<threshold>% of your <noun> limit used"; from reachedLevel on, "<Window> limit
    // reached", as the verdict says it.
    std::string title() const;
    // Below reachedLevel, what hitting 100 % would do, ending "in <duration>." or "at the
    // next reset."; from it on, what the reached limit does until the reset, as the verdict
    // says it ("Full lockout until the next reset." without a reset time).
    std::string body(Date now) const;

    bool operator==(const ThresholdAlert&) const = default;
};

// Which fixed levels (90, 95, 99 %) each gauge-calibrated window has already announced in
// its current instance. A plain value; the notification coordinator owns and persists it.
struct ThresholdAlerts {
    struct Episode {
        Date windowStart;             // the window start seen at the last update
        std::int64_t highestFired = 0; // announced or snoozed through; 0 when none
        bool operator==(const Episode&) const = default;
    };

    std::vector<std::int64_t> thresholds;
    std::map<std::string, Episode> episodes; // keyed by WindowKind raw text

    static std::vector<std::int64_t> defaultThresholds() { return {90, 95, 99}; }

    ThresholdAlerts() = default;
    // The given levels (percent, any order) and no episodes.
    explicit ThresholdAlerts(std::vector<std::int64_t> levels) : thresholds(std::move(levels)) {}

    // Advances every anchored meter's episode and returns the alerts to post now, at most
    // one per meter (its highest newly crossed level), sorted by threshold. A meter at or past
    // its limit that crosses any level announces reachedLevel instead, once per instance.
    // Levels reached while snoozed (now < snoozedUntil) count as announced but are not returned.
    std::vector<ThresholdAlert> update(const std::vector<WindowState>& meters, Date now,
                                       std::optional<Date> snoozedUntil);

    // The highest level reached in the window's current episode (reachedLevel once its limit
    // was announced); 0 without one.
    std::int64_t firedThreshold(WindowKind kind) const;

    // Whether the meter reads its window at or past the limit and this instance of the window
    // has had its reach announced (or snoozed through): a banner saying the same again would
    // repeat it. False for a meter not calibrated by a reading.
    bool reachAnnounced(const WindowState& meter) const;

    bool operator==(const ThresholdAlerts&) const = default;
};

// Stored forms: the object under "thresholds" of notification-state.json, dates as seconds
// since 2001. from_json throws nlohmann exceptions on a missing key or a wrong type.
void to_json(nlohmann::json& j, const ThresholdAlerts::Episode& e);
void from_json(const nlohmann::json& j, ThresholdAlerts::Episode& e);
void to_json(nlohmann::json& j, const ThresholdAlerts& t);
void from_json(const nlohmann::json& j, ThresholdAlerts& t);

} // namespace brimwell
