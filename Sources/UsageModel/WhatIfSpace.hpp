#pragma once

#include <map>
#include <optional>

#include "UsageModel/JsonFwd.hpp"

#include "UsageModel/EffortLevel.hpp"
#include "UsageModel/ModelClass.hpp"

namespace brimwell {

// The mix against which a change of model class or effort level is priced: from it a
// proposed (model, effort) pair yields the factor by which the rest of a window's burn
// would scale. Built per limit window by the engine, from the live mix, and carried by the
// week series for the dashboard.
struct WhatIfSpace {
    // A proposed change; an absent member means "no change" to that part.
    struct Combination {
        std::optional<ModelClass> model;
        std::optional<EffortLevel> effort;

        bool operator==(const Combination&) const = default;
    };

    std::map<ModelClass, double> byFamily;         // share of the priced use per class
    std::map<ModelClass, double> familyMultiplier; // price multiplier per class
    double outputShare = 0;                        // share of the use that is output, 0..1
    std::map<EffortLevel, double> effortMix;       // carried for display only
    std::optional<EffortLevel> currentEffort;      // the dominant level; absent when untagged
    std::map<EffortLevel, double> effortMultiplier; // relative output cost per level

    // The level effort changes are measured against: currentEffort, else high.
    EffortLevel anchorEffort() const;

    // Factor of moving all priced use to `model`; 1 when absent or unpriced. Never negative.
    double modelFactor(std::optional<ModelClass> model) const;

    // Factor of running at `effort` instead of anchorEffort(); only output scales. 1 when
    // absent or unpriced; never negative.
    double effortFactor(std::optional<EffortLevel> effort) const;

    // modelFactor(model) x effortFactor(effort); 1 when both are absent.
    double factor(std::optional<ModelClass> model, std::optional<EffortLevel> effort) const;

    // Whether the pair changes the price of this use at all.
    bool applies(std::optional<ModelClass> model, std::optional<EffortLevel> effort) const;

    // Whether the effort part of a pair is an estimate: present and not anchorEffort().
    bool isEstimate(std::optional<EffortLevel> effort) const;

    // The cheapest priced class (equal prices go to the smaller raw text; absent when no
    // class has a positive price) with the lowest effort offered on it.
    Combination cheapestCombination() const;

    bool operator==(const WhatIfSpace&) const = default;
};

void to_json(nlohmann::json& j, const WhatIfSpace& s);
void from_json(const nlohmann::json& j, WhatIfSpace& s);

} // namespace brimwell
