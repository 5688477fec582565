#pragma once

#include "UsageModel/Anchor.hpp"
#include "UsageModel/JsonFwd.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brimwell {

// One window of a gauge reading, as Claude Code reported it (neither clamped nor rounded).
struct GaugeWindow {
    std::optional<double> usedPercentage; // 0 to 100
    std::optional<double> resetsAt;       // seconds since 1970

    bool operator==(const GaugeWindow&) const = default;
};

// The real limit percentages the status-line helper captured: the content of gauge.json.
struct GaugeReading {
    double capturedAt = 0; // seconds since 1970
    std::string source;    // the helper writes "statusLine"
    std::map<std::string, GaugeWindow> windows; // keyed by statusLineKey(WindowKind); others kept

    // The gauge.json text: one compact line, numbers that read back to the same double.
    // Absent when the reading holds a non-finite number (or text that is not UTF-8): such a
    // reading cannot be written and the file must be left as it was.
    std::optional<std::string> encode() const;

    // The reading in a gauge.json text; absent for anything that is not one (never throws).
    // "capturedAt", "source" and "windows" are required; a non-finite capturedAt fails, a
    // non-finite usedPercentage or resetsAt reads as absent; unknown members are ignored.
    static std::optional<GaugeReading> decode(std::string_view text);

    // One percentage anchor per WindowKind (in allCases order) whose window has a
    // usedPercentage: ts = capturedAt, source oauth when `source` is exactly "oauth" else
    // statusLine, usedFraction = usedPercentage / 100 (unclamped), resetsAt when present.
    std::vector<Anchor> anchors() const;

    bool operator==(const GaugeReading&) const = default;
};

// The gauge.json form. from_json throws nlohmann::json exceptions on anything else.
void to_json(nlohmann::json& j, const GaugeWindow& w);
void from_json(const nlohmann::json& j, GaugeWindow& w);
void to_json(nlohmann::json& j, const GaugeReading& r);
void from_json(const nlohmann::json& j, GaugeReading& r);

} // namespace brimwell
