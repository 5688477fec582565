/*
 * Reads and writes gauge.json readings and turns them into limit anchors. The to_json and
 * from_json pairs define the document's shape. encode rejects non-finite numbers before dumping
 * and turns any exception into absent. decode parses with parseJsonDocument and turns every
 * failure into absent. anchors looks up the decoded windows by each WindowKind's key.
 */
#include "UsageModel/GaugeReading.hpp"

#include "UsageModel/JsonDocument.hpp"
#include "UsageModel/JsonForm.hpp"

#include <cmath>

namespace brimwell {

namespace {

using nlohmann::json;

// A window value as gauge.json may hold it: missing or null is absent, a number counts only
// when finite, anything else fails the whole document.
std::optional<double> finiteOrAbsent(const json& object, const char* key) {
    const auto value = jsonform::optionalField<double>(object, key);
    if (value && !std::isfinite(*value)) return std::nullopt;
    return value;
}

// Absent counts as finite, so only a present non-finite value blocks encode.
bool isFinite(const std::optional<double>& value) { return !value || std::isfinite(*value); }

} // namespace

void to_json(json& j, const GaugeWindow& w) {
    j = json::object();
    jsonform::putOptional(j, "usedPercentage", w.usedPercentage);
    jsonform::putOptional(j, "resetsAt", w.resetsAt);
}

void from_json(const json& j, GaugeWindow& w) {
    // A non-object throws here, and decode's catch turns that into an absent reading.
    if (!j.is_object()) throw json::type_error::create(302, "a window must be an object", &j);
    w.usedPercentage = finiteOrAbsent(j, "usedPercentage");
    w.resetsAt = finiteOrAbsent(j, "resetsAt");
}

void to_json(json& j, const GaugeReading& r) {
    j = json::object();
    j["capturedAt"] = r.capturedAt;
    j["source"] = r.source;
    json windows = json::object();
    for (const auto& [key, window] : r.windows) windows[key] = window;
    j["windows"] = std::move(windows);
}

void from_json(const json& j, GaugeReading& r) {
    if (!j.is_object()) throw json::type_error::create(302, "a reading must be an object", &j);
    // Every member is decoded into locals and r is assigned only at the end, so a throw partway
    // leaves r unchanged.
    const double capturedAt = jsonform::field<double>(j, "capturedAt");
    if (!std::isfinite(capturedAt)) throw json::out_of_range::create(406, "capturedAt is not finite", &j);
    std::string source = jsonform::field<std::string>(j, "source");
    const json& windows = j.at("windows");
    if (!windows.is_object()) throw json::type_error::create(302, "windows must be an object", &windows);
    std::map<std::string, GaugeWindow> decoded;
    // Each window's from_json runs here, so one malformed window fails the whole reading.
    for (const auto& [key, value] : windows.items()) decoded[key] = value.get<GaugeWindow>();
    r.capturedAt = capturedAt;
    r.source = std::move(source);
    r.windows = std::move(decoded);
}

std::optional<std::string> GaugeReading::encode() const {
    // Non-finite numbers are refused up front because JSON has no form for them and nlohmann would
    // write them as null.
    if (!std::isfinite(capturedAt)) return std::nullopt;
    for (const auto& [key, window] : windows)
        if (!isFinite(window.usedPercentage) || !isFinite(window.resetsAt)) return std::nullopt;
    try {
        // Compact dump; nlohmann writes the shortest text that reads back to the same double.
        return json(*this).dump();
    } catch (const std::exception&) {
        return std::nullopt; // a source or key that is not UTF-8
    }
}

std::optional<GaugeReading> GaugeReading::decode(std::string_view text) {
    try {
        const auto parsed = parseJsonDocument(text);
        // A parse that yields nothing or a non-object is rejected before get, so only objects
        // reach from_json.
        if (!parsed || !parsed->is_object()) return std::nullopt;
        const json& document = *parsed;
        return document.get<GaugeReading>();
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<Anchor> GaugeReading::anchors() const {
    // Any source other than exactly "oauth", an empty one included, maps to statusLine.
    const AnchorSource anchorSource = source == "oauth" ? AnchorSource::oauth : AnchorSource::statusLine;
    std::vector<Anchor> result;
    for (const WindowKind kind : allCases<WindowKind>()) {
        const auto it = windows.find(std::string(statusLineKey(kind)));
        if (it == windows.end() || !it->second.usedPercentage) continue;
        Anchor anchor;
        anchor.ts = Date::since1970(capturedAt);
        anchor.source = anchorSource;
        anchor.window = kind;
        anchor.kind = AnchorKind::percentage;
        // The percentage is divided by 100 with no clamp: 85 gives 0.85, and 120 gives 1.2.
        anchor.usedFraction = *it->second.usedPercentage / 100.0;
        if (it->second.resetsAt) anchor.resetsAt = Date::since1970(*it->second.resetsAt);
        result.push_back(anchor);
    }
    return result;
}

} // namespace brimwell
