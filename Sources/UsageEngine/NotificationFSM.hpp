#pragma once

#include "Platform/Date.hpp"
#include "UsageModel/Verdict.hpp"

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace brimwell {

// How loudly the pace banner speaks; stored as its whole-number value.
enum class AlertLevel : int { normal = 0, advisory = 1, headsUp = 2, critical = 3 };

constexpr bool operator<(AlertLevel a, AlertLevel b) { return static_cast<int>(a) < static_cast<int>(b); }

struct NotificationDecision {
    AlertLevel level = AlertLevel::normal;
    bool fireBanner = false;
    bool operator==(const NotificationDecision&) const = default;
};

// Whether the binding window is projected to run out before it resets.
enum class Breaching { no, yes };

// The pace-alert machine: escalates while a breach lasts, announces each level once per
// breach, stays quiet while snoozed, and forgets everything when the breach ends. Within one
// breach the binding window may change; when the new one's limit does worse to the user (a
// session pause, then a weekly lockout) its levels are announced afresh, while a change to a
// milder window, or back, says nothing new. A plain value; the notification coordinator owns
// and persists it.
struct NotificationFSM {
    double sustainSeconds = 1800;
    double criticalWithinSeconds = 86400;
    AlertLevel level = AlertLevel::normal;
    std::optional<Date> overSince;
    AlertLevel highestFired = AlertLevel::normal;
    std::optional<Date> snoozeUntil;
    // The gravest consequence announced (or silenced by a snooze) in this breach. Absent
    // before the first banner, and in a machine stored by a version that did not keep it:
    // then the window binding at the next update counts as the one announced.
    std::optional<Consequence> announcedConsequence;

    NotificationFSM() = default;
    // A fresh machine: level normal, nothing fired, not snoozed.
    NotificationFSM(double sustainSeconds, double criticalWithinSeconds);

    // Advances the machine by one snapshot. secondsToEmpty: the binding projection's
    // likely-empty time minus now (absent without one). consequence: the verdict's, what the
    // binding window's limit does; absent, the binding window is not compared at all.
    // Returns the level reached and whether a pace banner is due now.
    NotificationDecision update(Breaching breaching, Severity severity, std::optional<double> secondsToEmpty, Date now,
                                std::optional<Consequence> consequence = std::nullopt);

    // Silences banners until `until` (replaces any earlier snooze).
    void snooze(Date until) { snoozeUntil = until; }

    bool operator==(const NotificationFSM&) const = default;
};

// Stored form: the object under "fsm" of notification-state.json, dates as seconds since
// 2001, the announced consequence as its raw text under "announcedConsequence" (left out when
// absent; earlier readers skip it). from_json throws nlohmann exceptions on a missing
// required key, a wrong type, or a level outside 0...3; an announced consequence it cannot
// read counts as absent.
void to_json(nlohmann::json& j, const NotificationFSM& fsm);
void from_json(const nlohmann::json& j, NotificationFSM& fsm);

} // namespace brimwell
