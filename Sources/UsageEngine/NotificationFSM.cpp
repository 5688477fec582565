#include "UsageEngine/NotificationFSM.hpp"

#include "UsageEngine/StoredForm.hpp"
#include "UsageModel/JsonForm.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace brimwell {

namespace {

// How much reaching the limit takes from the user: on Sonnet the work goes on, a session
// pause stops it for hours, a lockout for days.
int gravity(Consequence consequence) {
    switch (consequence) {
    case Consequence::fine: return 0;
    case Consequence::downgradeToSonnet: return 1;
    case Consequence::sessionPause: return 2;
    case Consequence::lockout: return 3;
    }
    return 0;
}

} // namespace

NotificationFSM::NotificationFSM(double sustain, double criticalWithin)
    : sustainSeconds(sustain), criticalWithinSeconds(criticalWithin) {}

NotificationDecision NotificationFSM::update(Breaching breaching, Severity severity,
                                             std::optional<double> secondsToEmpty, Date now,
                                             std::optional<Consequence> consequence) {
    if (breaching == Breaching::no) {
        level = AlertLevel::normal;
        overSince.reset();
        highestFired = AlertLevel::normal;
        announcedConsequence.reset();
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

    // Stored by a version that did not say which window it announced: that version would
    // stay quiet for whichever window binds now, and so does this one.
    if (AlertLevel::normal < highestFired && !announcedConsequence) announcedConsequence = consequence;

    const bool snoozed = snoozeUntil && now < *snoozeUntil;
    if (next == AlertLevel::advisory) return {next, false};
    // A graver window's levels are its own news: they start from nothing, even below a level
    // the milder window already announced.
    const bool graver = consequence && announcedConsequence && gravity(*announcedConsequence) < gravity(*consequence);
    bool fire = false;
    if (highestFired < next || graver) {
        // A level reached while snoozed counts as announced: it stays silent afterwards.
        highestFired = next;
        if (!announcedConsequence || graver) announcedConsequence = consequence;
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
    if (fsm.announcedConsequence) j["announcedConsequence"] = std::string(rawValue(*fsm.announcedConsequence));
}

void from_json(const nlohmann::json& j, NotificationFSM& fsm) {
    NotificationFSM decoded;
    decoded.sustainSeconds = jsonform::number(j.at("sustainSeconds"));
    decoded.criticalWithinSeconds = jsonform::number(j.at("criticalWithinSeconds"));
    decoded.level = levelFrom(j.at("level"));
    decoded.overSince = jsonform::optionalField<Date>(j, "overSince");
    decoded.highestFired = levelFrom(j.at("highestFired"));
    decoded.snoozeUntil = jsonform::optionalField<Date>(j, "snoozeUntil");
    // Lenient where the rest is strict: a value a later version wrote, or a stray one, only
    // costs the comparison of windows, never the whole pace state.
    if (const auto it = j.find("announcedConsequence"); it != j.end() && it->is_string())
        decoded.announcedConsequence = fromRawValue<Consequence>(it->get<std::string>());
    fsm = decoded;
}

} // namespace brimwell
