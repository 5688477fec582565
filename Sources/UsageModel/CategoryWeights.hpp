#pragma once

#include "UsageModel/EffortLevel.hpp"
#include "UsageModel/JsonFwd.hpp"
#include "UsageModel/ModelClass.hpp"
#include "UsageModel/TokenCategory.hpp"
#include "UsageModel/UsageEvent.hpp"

#include <map>

namespace brimwell {

// How much one token of each category weighs in log units, and a factor per model class.
struct CategoryWeights {
    double input = 0;
    double output = 0;
    double cacheCreation = 0;
    double cacheRead = 0;
    std::map<ModelClass, double> classMultiplier; // a class without an entry has factor 1.0

    // The per-token weight of a category.
    double weight(TokenCategory category) const;

    // classMultiplier's entry for the class, or 1.0 when it has none.
    double multiplier(ModelClass c) const;

    // The event's usage in log units: the four weighted counts summed in category order,
    // each product and sum rounded separately, times the class multiplier. Ignores effort,
    // model and ts.
    double effective(const UsageEvent& event) const;

    // Price multipliers per class: opus 1.0, fable 2.0, sonnet 0.6, haiku 0.2, other 0.6.
    static const std::map<ModelClass, double>& pricePriors();

    // Output multipliers per effort level: low 0.55, medium 0.75, high 1.0, xhigh 1.3, max 1.6.
    static const std::map<EffortLevel, double>& effortOutputPriors();

    // The price priors at a scale s: input s, output 5s, cache creation 1.25s, cache read
    // 0.1s, classMultiplier = pricePriors(). The app uses s = 1e-7.
    static CategoryWeights priors(double scale);

    bool operator==(const CategoryWeights&) const = default;
};

// JSON form: the field names as keys, classMultiplier as a flat [raw text, value, ...] list.
// from_json throws nlohmann::json exceptions for a missing or mistyped member.
void to_json(nlohmann::json& j, const CategoryWeights& w);
void from_json(const nlohmann::json& j, CategoryWeights& w);

} // namespace brimwell
