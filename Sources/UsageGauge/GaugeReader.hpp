#pragma once

#include "UsageModel/Anchor.hpp"
#include "UsageModel/GaugeReading.hpp"

#include <filesystem>
#include <optional>
#include <vector>

namespace brimwell {

// The app's end of the gauge: the latest reading the status-line helper left in gauge.json.
// Keeps no state; the store remembers the last good reading itself.
struct GaugeReader {
    std::filesystem::path url; // gauge.json

    explicit GaugeReader(std::filesystem::path url) : url(std::move(url)) {}

    // The reading in the file as it is (however old), or none when the file is missing,
    // unreadable or not a reading. Never throws except std::bad_alloc.
    std::optional<GaugeReading> read() const;

    // The reading's percentage anchors, or none when there is no reading. Never throws
    // except std::bad_alloc.
    std::vector<Anchor> anchors() const;
};

} // namespace brimwell
