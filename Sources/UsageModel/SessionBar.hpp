#pragma once

#include <array>
#include <map>
#include <optional>

#include "UsageModel/JsonFwd.hpp"

#include "Platform/Date.hpp"
#include "UsageModel/ModelClass.hpp"
#include "UsageModel/RawEnum.hpp"

namespace brimwell {

// How a session bar's fill was calibrated.
enum class SessionCapBasis {
    ownCeiling,   // the block's own reading or limit message
    liveGauge,    // the current block, calibrated by the live gauge
    learnedScale, // the block's use under the learned session cap
    uncalibrated, // nothing calibrates it
};

template <>
struct RawEnumTraits<SessionCapBasis> {
    static constexpr std::array<RawCase<SessionCapBasis>, 4> cases{{
        BRIMWELL_RAW_CASE(SessionCapBasis, ownCeiling),
        BRIMWELL_RAW_CASE(SessionCapBasis, liveGauge),
        BRIMWELL_RAW_CASE(SessionCapBasis, learnedScale),
        BRIMWELL_RAW_CASE(SessionCapBasis, uncalibrated),
    }};
};

// Whether a fill so calibrated may be shown as a percentage of the session cap: all but
// uncalibrated.
constexpr bool isPercentage(SessionCapBasis b) { return b != SessionCapBasis::uncalibrated; }

// Whether the fill is measured rather than estimated: ownCeiling and liveGauge.
constexpr bool isTrustworthy(SessionCapBasis b) {
    return b == SessionCapBasis::ownCeiling || b == SessionCapBasis::liveGauge;
}

// How a session bar reads against the 5-hour cap. Equal when the case is equal and, for the
// two cases that carry a fraction, the fraction too. Has no JSON form.
class SessionCapReadout {
public:
    enum class Case { measured, estimated, atOrOverCap, unknown };

    static SessionCapReadout measured(double fraction) { return {Case::measured, fraction}; }
    static SessionCapReadout estimated(double fraction) { return {Case::estimated, fraction}; }
    static SessionCapReadout atOrOverCap() { return {Case::atOrOverCap, 0}; }
    static SessionCapReadout unknown() { return {Case::unknown, 0}; }

    Case kind() const { return kind_; }
    // The carried fraction of measured and estimated; absent for the other cases.
    std::optional<double> fraction() const;

    bool operator==(const SessionCapReadout& other) const;

private:
    SessionCapReadout(Case kind, double fraction) : kind_(kind), fraction_(fraction) {}
    Case kind_;
    double fraction_;
};

// The week chart's bar for one 5-hour block.
struct SessionBar {
    Date start;
    Date end;
    double fillFraction = 0;                  // against the 5-hour cap, calibrated as capBasis says
    double weeklyCost = 0;                    // in the series unit
    std::map<ModelClass, double> byModelClass; // each class's share of the block's use
    bool isCurrent = false;
    SessionCapBasis capBasis = SessionCapBasis::uncalibrated;

    // Seconds from start to end.
    TimeInterval duration() const { return end - start; }
    // The fill read against the cap: measured (at most 1) for a measured basis; for the
    // learned scale, atOrOverCap above 1.05 else estimated (uncapped); unknown otherwise.
    SessionCapReadout capReadout() const;

    bool operator==(const SessionBar&) const = default;
};

BRIMWELL_DECLARE_RAW_ENUM_JSON(SessionCapBasis);
void to_json(nlohmann::json& j, const SessionBar& b);
void from_json(const nlohmann::json& j, SessionBar& b);

} // namespace brimwell
