/*
 * Gives each effort level its display label and its Claude Code command, and lists the levels a
 * model class offers.
 */
#include "UsageModel/EffortLevel.hpp"

#include "UsageModel/JsonForm.hpp"

namespace brimwell {

std::string_view label(EffortLevel e) {
    switch (e) {
    case EffortLevel::low: return "Low";
    case EffortLevel::medium: return "Medium";
    case EffortLevel::high: return "High";
    case EffortLevel::xhigh: return "X-High";
    // max breaks out to the final return, so every path returns a label without a default case.
    case EffortLevel::max: break;
    }
    return "Max";
}

std::string command(EffortLevel e) {
    return "/effort " + std::string(rawValue(e));
}

std::vector<EffortLevel> availableEffortLevels(ModelClass c) {
    if (c == ModelClass::haiku) return {};
    const auto all = allCases<EffortLevel>();
    return {all.begin(), all.end()};
}

BRIMWELL_DEFINE_RAW_ENUM_JSON(EffortLevel)

} // namespace brimwell
