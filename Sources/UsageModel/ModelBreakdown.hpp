#pragma once

#include <map>

#include "UsageModel/JsonFwd.hpp"
#include "UsageModel/ModelClass.hpp"

namespace brimwell {

// Log units per model class over the current week.
struct ModelBreakdown {
    std::map<ModelClass, double> byClass;

    // Sum of all values; 0 for an empty map.
    double total() const;
    // The class's share of total(); 0 when total() is not above 0 or the class is missing.
    double fraction(ModelClass c) const;

    bool operator==(const ModelBreakdown&) const = default;
};

void to_json(nlohmann::json& j, const ModelBreakdown& b);
void from_json(const nlohmann::json& j, ModelBreakdown& b);

} // namespace brimwell
