#include "UsageEngine/NotificationFSM.hpp"

#include "UsageEngine/StoredForm.hpp"
#include "UsageModel/JsonForm.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace brimwell {

NotificationFSM::NotificationFSM(double sustain, double criticalWithin)
    : sustainSeconds(sustain), criticalWithinSeconds(criticalWithin) {}

NotificationDecision NotificationFSM::update(Breaching breaching, Severity severity,
                                             std::optional<double> secondsToEmpty, Date now) {
    if (breaching == Breaching::no) {
        level = AlertLevel::normal;
        overSince.reset();
        highestFired = AlertLevel::normal;
        return {AlertLevel::normal, false};
    }
    if (!overSince) overSince = now;
    const double elapsed = now - *overSince;

    // A NaN time to empty compares false, so it never counts as imminent.
    const double toEmpty = secondsToEmpty.value_or(std::numeric_limits<double>::max());
    AlertLevel next;
    if (toEmpty < criticalWithinSeconds || severity == Severity::red)
        next = AlertLevel::critical;
    else if (elapsed >= sustainSeconds)
        next = AlertLevel::headsUp;
    else
        next = AlertLevel::advisory;
    level = next;

    const bool snoozed = snoozeUntil && now < *snoozeUntil;
    if (next == AlertLevel::advisory) return {next, false};
    bool fire = false;
    if (highestFired < next) {
        // A level reached while snoozed counts as announced: it stays silent afterwards.
        highestFired = next;
        fire = !snoozed;
    }
    return {next, fire};
}

namespace {

AlertLevel levelFrom(const nlohmann::json& value) {
    const auto raw = stored::wholeNumber(value);
    if (raw < 0 || raw > 3) throw nlohmann::json::other_error::create(501, "alert level out of range", &value);
    return static_cast<AlertLevel>(raw);
}

} // namespace

void to_json(nlohmann::json& j, const NotificationFSM& fsm) {
    j = nlohmann::json::object();
    j["sustainSeconds"] = fsm.sustainSeconds;
    j["criticalWithinSeconds"] = fsm.criticalWithinSeconds;
    j["level"] = static_cast<int>(fsm.level);
    if (fsm.overSince) j["overSince"] = fsm.overSince->secondsSince2001();
    j["highestFired"] = static_cast<int>(fsm.highestFired);
    if (fsm.snoozeUntil) j["snoozeUntil"] = fsm.snoozeUntil->secondsSince2001();
}

void from_json(const nlohmann::json& j, NotificationFSM& fsm) {
    NotificationFSM decoded;
    decoded.sustainSeconds = jsonform::number(j.at("sustainSeconds"));
    decoded.criticalWithinSeconds = jsonform::number(j.at("criticalWithinSeconds"));
    decoded.level = levelFrom(j.at("level"));
    decoded.overSince = jsonform::optionalField<Date>(j, "overSince");
    decoded.highestFired = levelFrom(j.at("highestFired"));
    decoded.snoozeUntil = jsonform::optionalField<Date>(j, "snoozeUntil");
    fsm = decoded;
}

} // namespace brimwell
