/*
 * Builds the notification probe's three fixed samples from a table and formats every line the
 * probe prints. Identifiers depend only on window and threshold, so each run reuses the same ones.
 * Nothing is kept between calls.
 */
#include "RavenmoorApp/Logic/ProbeText.hpp"

#include "UsageModel/WindowKind.hpp"

namespace brimwell::ProbeText {

std::vector<Sample> samples(Date now) {
    // Each row: window, threshold in percent, share used, seconds until reset, and seconds of
    // delay before the banner. 172800 s is two days and 4800 s is 80 minutes.
    const struct {
        WindowKind window;
        std::int64_t threshold;
        double used;
        double resetIn;
        int delay;
    } table[] = {
        {WindowKind::session5h, 90, 0.91, 4800, 0},
        {WindowKind::weeklyAll, 95, 0.96, 172800, 3},
        {WindowKind::weeklyAll, 99, 0.995, 172800, 6},
    };
    std::vector<Sample> out;
    for (const auto& row : table) {
        Sample sample;
        sample.alert = {row.window, row.threshold, row.used, now + row.resetIn};
        sample.delaySeconds = row.delay;
        // The two weekly rows differ only in threshold, so the threshold suffix keeps the three
        // identifiers distinct.
        sample.identifier =
            "vrx-probe-" + std::string(rawValue(row.window)) + "-" + std::to_string(row.threshold);
        out.push_back(std::move(sample));
    }
    return out;
}

std::string postedLine(const Sample& sample) {
    // The posted line carries the delay and the alert's title; the failed line below has neither,
    // only the reason.
    return "posted " + std::to_string(sample.alert.threshold) + "% " + std::string(rawValue(sample.alert.window)) +
           " (+" + std::to_string(sample.delaySeconds) + "s): " + sample.alert.title();
}

std::string failedLine(const Sample& sample, const std::string& why) {
    return "FAILED " + std::to_string(sample.alert.threshold) + "% " + std::string(rawValue(sample.alert.window)) +
           ": " + why;
}

std::string bodyLine(const Sample& sample, Date now) { return "    " + sample.alert.body(now); }

std::string grantedLine(bool granted) {
    return std::string("requestAuthorization granted=") + (granted ? "true" : "false");
}

std::string authorizationFailedLine(const std::string& why) { return "requestAuthorization failed: " + why; }

std::vector<std::string> deliveredLines(const std::vector<std::string>& identifiers) {
    // The count line always comes first, so an empty list still prints "…: 0".
    std::vector<std::string> lines{"delivered and sitting in Notification Center: " + std::to_string(identifiers.size())};
    for (const auto& id : identifiers) lines.push_back("  \u00B7 " + id);
    return lines;
}

} // namespace brimwell::ProbeText
