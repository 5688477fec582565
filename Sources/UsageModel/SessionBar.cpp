/*
 * Reads a session bar's fill against the 5-hour cap and gives SessionBar its JSON form. capReadout
 * picks a SessionCapReadout case from capBasis. The readout exposes its fraction only for the
 * measured and estimated cases, and equality goes through that accessor, so the 0 stored by
 * atOrOverCap and unknown never takes part in a comparison.
 */
#include "UsageModel/SessionBar.hpp"

#include <algorithm>

#include "UsageModel/JsonForm.hpp"

namespace brimwell {

std::optional<double> SessionCapReadout::fraction() const {
    if (kind_ == Case::measured || kind_ == Case::estimated) return fraction_;
    return std::nullopt;
}

bool SessionCapReadout::operator==(const SessionCapReadout& other) const {
    // Comparing fraction() rather than fraction_ makes any two atOrOverCap readouts equal, and
    // likewise any two unknown ones, while two measured readouts must also carry equal fractions.
    return kind_ == other.kind_ && fraction() == other.fraction();
}

SessionCapReadout SessionBar::capReadout() const {
    switch (capBasis) {
    case SessionCapBasis::ownCeiling:
    case SessionCapBasis::liveGauge:
        // A measured fill is clamped to 1: a fill of 1.2 reads as measured(1.0), and a fill of 0.7
        // reads as measured(0.7).
        return SessionCapReadout::measured(std::min(fillFraction, 1.0));
    case SessionCapBasis::learnedScale:
        // A learned scale is only an estimate, so a fill up to 1.05 is still shown as a fraction:
        // 1.03 gives estimated(1.03), while 1.2 gives atOrOverCap.
        if (fillFraction > 1.05) return SessionCapReadout::atOrOverCap();
        return SessionCapReadout::estimated(fillFraction);
    case SessionCapBasis::uncalibrated:
        // Uncalibrated leaves the switch and becomes unknown below, as any other value of the
        // enumeration would.
        break;
    }
    return SessionCapReadout::unknown();
}

} // namespace brimwell

namespace brimwell {

using namespace jsonform;

BRIMWELL_DEFINE_RAW_ENUM_JSON(SessionCapBasis)

void to_json(json& j, const SessionBar& b) {
    j = {{"start", dateToJson(b.start)},
         {"end", dateToJson(b.end)},
         {"fillFraction", b.fillFraction},
         {"weeklyCost", b.weeklyCost},
         {"byModelClass", enumMapToJson(b.byModelClass)},
         {"isCurrent", b.isCurrent},
         {"capBasis", enumToJson(b.capBasis)}};
}

// j.at throws for a missing byModelClass or capBasis, and the other members are read by name.
void from_json(const json& j, SessionBar& b) {
    b = {field<Date>(j, "start"),
         field<Date>(j, "end"),
         field<double>(j, "fillFraction"),
         field<double>(j, "weeklyCost"),
         enumMapFromJson<ModelClass, double>(j.at("byModelClass")),
         field<bool>(j, "isCurrent"),
         enumFromJson<SessionCapBasis>(j.at("capBasis"))};
}

} // namespace brimwell
