/*
 * Answers questions about one refresh pass's snapshot, builds the placeholder shown before the
 * first pass, and gives UsageSnapshot its JSON form. bindingMeter and limitKnown read meters,
 * binding and sessionCapInLogUnits together. The JSON object carries every member under its own
 * name, and weekSeries, sessionCapInLogUnits and recommendation are written only when present.
 */
#include "UsageModel/UsageSnapshot.hpp"

#include "UsageModel/JsonForm.hpp"

#include <cmath>

namespace brimwell {

std::optional<WindowState> UsageSnapshot::bindingMeter() const {
    // A linear scan that returns a copy of the meter. With at most one meter per kind, the first
    // match is the only one.
    for (const auto& meter : meters)
        if (meter.kind == binding) return meter;
    return std::nullopt;
}

bool UsageSnapshot::limitKnown(const WindowState& meter) const {
    if (meter.confidence.anchored) return true;
    // An unanchored meter counts as known only when it is the session meter and the learned cap is
    // positive and finite. A cap of 0, a negative or NaN cap, or no cap leaves it as the raw log
    // measure, and an unanchored weekly meter is never known.
    return meter.kind == WindowKind::session5h && sessionCapInLogUnits && *sessionCapInLogUnits > 0 &&
           std::isfinite(*sessionCapInLogUnits);
}

UsageSnapshot UsageSnapshot::warmingUp(Date now) {
    UsageSnapshot s;
    s.generatedAt = now;
    s.binding = WindowKind::weeklyAll;
    s.verdict = {"Warming up\u2026", Consequence::fine, Severity::green, "Reading your usage history"};
    s.bindingProjection = {WindowKind::weeklyAll, std::nullopt, std::nullopt, 0, false};
    // The live model starts with its default lookback, so its lookback has a value before any pass
    // has run.
    s.live.lookback = LiveModel::defaultLookback;
    // A total of 1 keeps the fraction at 0 until the first sync reports, unlike idle().
    s.ingest = {0, 1, false};
    return s;
}

} // namespace brimwell

namespace brimwell {

using namespace jsonform;

void to_json(json& j, const UsageSnapshot& s) {
    j = {{"generatedAt", dateToJson(s.generatedAt)},
         {"meters", s.meters},
         {"binding", enumToJson(s.binding)},
         {"verdict", s.verdict},
         {"bindingProjection", s.bindingProjection},
         {"projections", s.projections},
         {"weekSessions", s.weekSessions},
         {"models", s.models},
         {"calendar", s.calendar},
         {"live", s.live},
         {"ingest", s.ingest}};
    // Optional members are added after the fixed keys, so a reader must treat their absence as the
    // field being unset.
    putOptional(j, "weekSeries", s.weekSeries);
    putOptional(j, "sessionCapInLogUnits", s.sessionCapInLogUnits);
    putOptional(j, "recommendation", s.recommendation);
}

void from_json(const json& j, UsageSnapshot& s) {
    // The braces must follow UsageSnapshot's member order, which differs from the key order in
    // to_json: weekSeries sits between weekSessions and models.
    s = {field<Date>(j, "generatedAt"),
         field<std::vector<WindowState>>(j, "meters"),
         enumFromJson<WindowKind>(j.at("binding")),
         field<Verdict>(j, "verdict"),
         field<Projection>(j, "bindingProjection"),
         field<std::vector<Projection>>(j, "projections"),
         field<std::vector<SessionBlock>>(j, "weekSessions"),
         optionalField<WeekSeries>(j, "weekSeries"),
         optionalField<double>(j, "sessionCapInLogUnits"),
         field<ModelBreakdown>(j, "models"),
         field<std::vector<DayCell>>(j, "calendar"),
         optionalField<Recommendation>(j, "recommendation"),
         field<LiveModel>(j, "live"),
         field<IngestProgress>(j, "ingest")};
}

} // namespace brimwell
