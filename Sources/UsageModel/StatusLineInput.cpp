/*
 * Decodes Claude Code's status-line JSON into StatusLineInput and turns its rate-limit windows
 * into a GaugeReading. decode parses the text, then reads rate_limits and each of its three
 * windows through readWindow and readNumber. These helpers share one rule: a missing or null key
 * is skipped, while a present key of the wrong type fails the whole decode. gaugeReading then
 * copies every present window under its status-line key.
 */
#include "UsageModel/StatusLineInput.hpp"

#include "UsageModel/JsonDocument.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <utility>

namespace brimwell {

namespace {

using nlohmann::json;

// A named key's value, or nullptr when the key is missing or null (both mean absent).
const json* member(const json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

bool readNumber(const json& object, const char* key, std::optional<double>& out) {
    const json* value = member(object, key);
    // An absent value leaves out untouched and still counts as success. Only a present value of
    // another type fails.
    if (!value) return true;
    if (!value->is_number()) return false;
    const double number = value->get<double>();
    // Only an in-memory document can hold a non-finite number; it is no usable value.
    if (std::isfinite(number)) out = number;
    return true;
}

bool readWindow(const json& object, const char* key, std::optional<StatusLineInput::RL>& out) {
    const json* value = member(object, key);
    if (!value) return true;
    // A window given as a non-object, such as 5, rejects the document. An empty object {} instead
    // gives a window with both fields absent.
    if (!value->is_object()) return false;
    StatusLineInput::RL rl;
    if (!readNumber(*value, "used_percentage", rl.used_percentage)) return false;
    if (!readNumber(*value, "resets_at", rl.resets_at)) return false;
    // The window is set even when neither number was present, so gaugeReading still sees it as a
    // present window.
    out = rl;
    return true;
}

} // namespace

std::optional<StatusLineInput> StatusLineInput::decode(std::string_view text) {
    try {
        const auto parsed = parseJsonDocument(text);
        // A document that does not parse, or whose top level is an array, string or number, gives
        // no input.
        if (!parsed || !parsed->is_object()) return std::nullopt;
        const json& document = *parsed;
        StatusLineInput input;
        if (const json* rateLimits = member(document, "rate_limits")) {
            // A rate_limits given as a list rejects the document rather than reading as absent.
            if (!rateLimits->is_object()) return std::nullopt;
            RateLimits limits;
            if (!readWindow(*rateLimits, "five_hour", limits.five_hour) ||
                !readWindow(*rateLimits, "seven_day", limits.seven_day) ||
                !readWindow(*rateLimits, "seven_day_opus", limits.seven_day_opus))
                return std::nullopt;
            input.rate_limits = limits;
        }
        return input;
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<GaugeReading> StatusLineInput::gaugeReading(double capturedAt, std::string_view source) const {
    if (!rate_limits) return std::nullopt;
    // The windows map starts empty and gains one entry per present window.
    GaugeReading reading{capturedAt, std::string(source), {}};
    bool anyPercentage = false;
    const std::pair<WindowKind, const std::optional<RL>*> windows[] = {
        {WindowKind::session5h, &rate_limits->five_hour},
        {WindowKind::weeklyAll, &rate_limits->seven_day},
        {WindowKind::weeklyOpus, &rate_limits->seven_day_opus},
    };
    for (const auto& [kind, window] : windows) {
        if (!*window) continue;
        // A window that has only resets_at is still stored, with its percentage absent.
        reading.windows[std::string(statusLineKey(kind))] = GaugeWindow{(*window)->used_percentage, (*window)->resets_at};
        anyPercentage = anyPercentage || (*window)->used_percentage.has_value();
    }
    // For example, rate_limits holding only seven_day with resets_at 100 gives no reading. Adding
    // used_percentage 40 to that window gives a reading with that one window.
    if (!anyPercentage) return std::nullopt;
    return reading;
}

} // namespace brimwell
