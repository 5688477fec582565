/*
 * Reads gauge.json whole and decodes it, turning any read failure into no reading; anchors()
 * builds on read().
 */
#include "UsageGauge/GaugeReader.hpp"

#include "UsageGauge/FileReplace.hpp"
#include "UsageGauge/InstallerError.hpp"

namespace brimwell {

std::optional<GaugeReading> GaugeReader::read() const {
    std::string text;
    try {
        // Only InstallerError is caught, so std::bad_alloc still propagates.
        text = FileReplace::readWhole(url);
    } catch (const InstallerError&) {
        return std::nullopt;
    }
    return GaugeReading::decode(text);
}

std::vector<Anchor> GaugeReader::anchors() const {
    auto reading = read();
    return reading ? reading->anchors() : std::vector<Anchor>{};
}

} // namespace brimwell
