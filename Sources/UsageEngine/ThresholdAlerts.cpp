/*
 * Tracks, for each window kind, the highest alert level already announced in the window's current
 * instance, and turns new crossings into alerts with their title and body text. update walks the
 * meters and keeps one Episode per kind in the episodes map, keyed by the kind's raw text. It
 * restarts an episode when the window start moves by half the nominal length or more, and returns
 * at most one alert per meter. firedThreshold and reachAnnounced only read that map, so they
 * reflect the last update call. The JSON functions store and restore the levels and episodes.
 */
#include "UsageEngine/ThresholdAlerts.hpp"

#include "UsageEngine/LimitReached.hpp"
#include "UsageEngine/StoredForm.hpp"
#include "UsageEngine/TimeText.hpp"
#include "UsageModel/JsonForm.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace brimwell {

namespace {

// weeklyOpus breaks out to the final return, which also answers any value outside the listed
// cases, so the function always yields a text.
std::string_view noun(WindowKind kind) {
    switch (kind) {
    case WindowKind::session5h: return "session";
    case WindowKind::weeklyAll: return "weekly";
    case WindowKind::weeklyOpus: break;
    }
    return "Opus weekly";
}

std::string_view sentence(WindowKind kind) {
    switch (kind) {
    case WindowKind::session5h: return "Hitting 100% pauses Claude until the 5-hour session resets ";
    case WindowKind::weeklyAll: return "Hitting 100% locks you out until the weekly window resets ";
    case WindowKind::weeklyOpus: break;
    }
    return "Hitting 100% drops Opus to Sonnet until the Opus window resets ";
}

// Half the window's nominal length: a start that moves this far means a new instance.
double rearmDistance(WindowKind kind) { return nominalDuration(kind) / 2; }

} // namespace

std::string ThresholdAlert::title() const {
    // From reachedLevel on, both texts come from LimitReached, so an alert at 100 reads like the
    // reached-limit banner.
    if (threshold >= reachedLevel) return std::string(LimitReached::headline(window));
    return std::to_string(threshold) + "% of your " + std::string(noun(window)) + " limit used";
}

std::string ThresholdAlert::body(Date now) const {
    if (threshold >= reachedLevel) return LimitReached::untilReset(window, now, resetsAt);
    std::string text(sentence(window));
    if (resetsAt)
        text += "in " + TimeText::duration(*resetsAt - now);
    else
        text += "at the next reset";
    return text + ".";
}

std::vector<ThresholdAlert> ThresholdAlerts::update(const std::vector<WindowState>& meters, Date now,
                                                    std::optional<Date> snoozedUntil) {
    // Snoozing holds only while now is strictly before snoozedUntil; an absent value never
    // snoozes.
    const bool snoozed = snoozedUntil && now < *snoozedUntil;
    std::vector<ThresholdAlert> result;
    for (const auto& meter : meters) {
        // Log-only estimates never notify; their episode is left as it was.
        if (!meter.confidence.anchored) continue;
        const std::string key(rawValue(meter.kind));
        auto found = episodes.find(key);
        // A kind seen for the first time starts an episode at the meter's own start with nothing
        // fired.
        Episode episode = found != episodes.end() ? found->second : Episode{meter.windowStart, 0};
        // Example: if nominalDuration gives 5 hours, the rearm distance is 2.5 h, so a start that
        // moves 3 h clears highestFired and 90 can fire again, while a 10-minute drift keeps it.
        if (std::fabs(episode.windowStart - meter.windowStart) >= rearmDistance(meter.kind))
            episode = Episode{meter.windowStart, 0};
        // The start is refreshed even when the episode is kept, so each later drift is measured
        // from the latest start, not the first one.
        episode.windowStart = meter.windowStart;

        // top is the highest configured level at or below used × 100; levels {90, 95, 99} and used
        // 0.96 give 95. With no levels, or none crossed, there is no top and no alert, even at 100
        // %.
        std::optional<std::int64_t> top;
        for (auto t : thresholds)
            if (static_cast<double>(t) <= meter.used * 100 && (!top || t > *top)) top = t;
        // Past the limit the news is the limit itself: a level on the way would speak of
        // 100 % as still ahead, and beside the reach it would be a second banner for one event.
        if (top && meter.used >= 1.0) top = ThresholdAlert::reachedLevel;
        // Only a rise fires, so dropping back and climbing again within one instance stays silent.
        // highestFired rises even while snoozed, so a snoozed level is never posted later.
        if (top && episode.highestFired < *top) {
            episode.highestFired = *top;
            if (!snoozed) result.push_back({meter.kind, *top, meter.used, meter.resetsAt});
        }
        // Written back for every anchored meter, with or without an alert, so the refreshed start
        // is kept.
        episodes[key] = episode;
    }
    // stable_sort keeps meters with equal thresholds in their input order.
    std::stable_sort(result.begin(), result.end(),
                     [](const ThresholdAlert& a, const ThresholdAlert& b) { return a.threshold < b.threshold; });
    return result;
}

// Reads the stored episode as it stands, without checking its start against any current window.
std::int64_t ThresholdAlerts::firedThreshold(WindowKind kind) const {
    const auto it = episodes.find(std::string(rawValue(kind)));
    return it == episodes.end() ? 0 : it->second.highestFired;
}

bool ThresholdAlerts::reachAnnounced(const WindowState& meter) const {
    // The negated comparison also rejects a NaN reading.
    if (!meter.confidence.anchored || !(meter.used >= 1.0)) return false;
    const auto it = episodes.find(std::string(rawValue(meter.kind)));
    // An episode of an earlier instance, left as it was while alerts were off, says nothing
    // of this one.
    return it != episodes.end() && it->second.highestFired >= ThresholdAlert::reachedLevel &&
           std::fabs(it->second.windowStart - meter.windowStart) < rearmDistance(meter.kind);
}

void to_json(nlohmann::json& j, const ThresholdAlerts::Episode& e) {
    j = nlohmann::json{{"windowStart", e.windowStart.secondsSince2001()}, {"highestFired", e.highestFired}};
}

void from_json(const nlohmann::json& j, ThresholdAlerts::Episode& e) {
    // Decoding into a local first means a throw at either key leaves e unchanged.
    ThresholdAlerts::Episode decoded;
    decoded.windowStart = jsonform::dateFromJson(j.at("windowStart"));
    decoded.highestFired = stored::wholeNumber(j.at("highestFired"));
    e = decoded;
}

void to_json(nlohmann::json& j, const ThresholdAlerts& t) {
    nlohmann::json episodes = nlohmann::json::object();
    for (const auto& [key, episode] : t.episodes) episodes[key] = episode;
    j = nlohmann::json{{"thresholds", t.thresholds}, {"episodes", std::move(episodes)}};
}

// The shape checks throw type_error 302 before anything is read; decoding then fills a fresh
// object that replaces t only at the end, so any throw leaves t as it was.
void from_json(const nlohmann::json& j, ThresholdAlerts& t) {
    const auto& levels = j.at("thresholds");
    if (!levels.is_array()) throw nlohmann::json::type_error::create(302, "thresholds must be an array", &levels);
    const auto& episodes = j.at("episodes");
    if (!episodes.is_object()) throw nlohmann::json::type_error::create(302, "episodes must be an object", &episodes);
    ThresholdAlerts decoded;
    for (const auto& level : levels) decoded.thresholds.push_back(stored::wholeNumber(level));
    // from_json called directly: clang 14 takes Episode, with its member initialisers, for
    // not default-constructible inside json::get<>().
    for (const auto& [key, value] : episodes.items()) from_json(value, decoded.episodes[key]);
    t = std::move(decoded);
}

} // namespace brimwell
