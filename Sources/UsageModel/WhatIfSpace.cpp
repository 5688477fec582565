/*
 * Prices a proposed change of model class and effort level against the recorded mix. modelFactor
 * reweights each class's share by the target's price over that class's price. effortFactor scales
 * only the output share by the proposed level's multiplier over the anchor level's. factor
 * multiplies the two, and applies and isEstimate use the same anchor. cheapestCombination picks
 * the lowest-priced class and its first offered effort.
 */
#include "UsageModel/WhatIfSpace.hpp"

#include <cmath>

#include "UsageModel/JsonForm.hpp"
#include "UsageModel/ShareMaps.hpp"

namespace brimwell {

namespace {
// Looks up without inserting, so a missing key comes back absent rather than as a new 0 entry.
template <typename K>
std::optional<double> entry(const std::map<K, double>& map, K key) {
    auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

// Written so that a NaN result falls to 0 too.
double atLeastZero(double value) { return value >= 0 ? value : 0; }
} // namespace

EffortLevel WhatIfSpace::anchorEffort() const {
    return currentEffort.value_or(defaultEffortLevel());
}

double WhatIfSpace::modelFactor(std::optional<ModelClass> model) const {
    if (!model || familyMultiplier.empty()) return 1;
    auto target = entry(familyMultiplier, *model);
    // A target with no price, or a price of zero, below zero or NaN, cannot be priced, so nothing
    // scales.
    if (!target || !(*target > 0)) return 1;
    double sum = 0;
    for (const auto& [family, share] : byFamily) {
        auto price = entry(familyMultiplier, family);
        // For example, shares 0.6 and 0.4 at prices 1 and 5, with the target priced 1, give 0.6·1
        // + 0.4·0.2 = 0.68. A class with no positive price keeps its share unscaled.
        if (price && *price > 0)
            sum += share * (*target / *price);
        else
            sum += share;
    }
    return atLeastZero(sum);
}

double WhatIfSpace::effortFactor(std::optional<EffortLevel> effort) const {
    if (!effort || effortMultiplier.empty()) return 1;
    auto proposed = entry(effortMultiplier, *effort);
    if (!proposed) return 1;
    auto anchor = entry(effortMultiplier, anchorEffort());
    if (!anchor || !(*anchor > 0)) return 1;
    // For example, proposed 0.5, anchor 1 and outputShare 0.3 give 1 − 0.5·0.3 = 0.85. The
    // non-output part stays at its full weight.
    return atLeastZero(1 - (1 - *proposed / *anchor) * outputShare);
}

double WhatIfSpace::factor(std::optional<ModelClass> model, std::optional<EffortLevel> effort) const {
    return modelFactor(model) * effortFactor(effort);
}

bool WhatIfSpace::applies(std::optional<ModelClass> model, std::optional<EffortLevel> effort) const {
    // A model counts only when its factor moves by more than 1e-6. An effort counts only when it
    // differs from the anchor and output exceeds 0.1% of use, since only output scales with
    // effort.
    if (model && std::abs(modelFactor(model) - 1) > 1e-6) return true;
    if (!effort) return false;
    return *effort != anchorEffort() && outputShare > 0.001;
}

bool WhatIfSpace::isEstimate(std::optional<EffortLevel> effort) const {
    return effort && *effort != anchorEffort();
}

WhatIfSpace::Combination WhatIfSpace::cheapestCombination() const {
    std::map<ModelClass, double> priced;
    for (const auto& [family, price] : familyMultiplier)
        if (price > 0) priced.emplace(family, price);

    Combination result;
    if (auto cheapest = smallestEntry(priced)) result.model = cheapest->first;
    // Without a model the effort still defaults to the lowest level any class offers.
    const auto offered = availableEffortLevels(result.model.value_or(ModelClass::other));
    if (!offered.empty()) result.effort = offered.front();
    return result;
}

} // namespace brimwell

namespace brimwell {

using namespace jsonform;

void to_json(json& j, const WhatIfSpace& s) {
    j = {{"byFamily", enumMapToJson(s.byFamily)},
         {"familyMultiplier", enumMapToJson(s.familyMultiplier)},
         {"outputShare", s.outputShare},
         {"effortMix", enumMapToJson(s.effortMix)},
         {"effortMultiplier", enumMapToJson(s.effortMultiplier)}};
    putOptional(j, "currentEffort", s.currentEffort);
}

void from_json(const json& j, WhatIfSpace& s) {
    s = {enumMapFromJson<ModelClass, double>(j.at("byFamily")),
         enumMapFromJson<ModelClass, double>(j.at("familyMultiplier")),
         field<double>(j, "outputShare"),
         enumMapFromJson<EffortLevel, double>(j.at("effortMix")),
         optionalField<EffortLevel>(j, "currentEffort"),
         enumMapFromJson<EffortLevel, double>(j.at("effortMultiplier"))};
}

} // namespace brimwell
