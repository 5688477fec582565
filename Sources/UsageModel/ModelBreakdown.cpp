/*
 * Sums log units per model class, gives one class's share of the sum, and gives the JSON form as a
 * flat alternating list.
 */
#include "UsageModel/ModelBreakdown.hpp"

#include "UsageModel/JsonForm.hpp"

namespace brimwell {

using namespace jsonform;

double ModelBreakdown::total() const {
    double sum = 0;
    for (const auto& [modelClass, units] : byClass) sum += units;
    return sum;
}

double ModelBreakdown::fraction(ModelClass c) const {
    const double all = total();
    // This also catches a negative or NaN total. Example: {opus: 30, sonnet: 10} gives
    // fraction(opus) = 30 / 40 = 0.75.
    if (!(all > 0)) return 0;
    auto it = byClass.find(c);
    return it == byClass.end() ? 0 : it->second / all;
}

void to_json(json& j, const ModelBreakdown& b) { j = {{"byClass", enumMapToJson(b.byClass)}}; }

void from_json(const json& j, ModelBreakdown& b) {
    b = {enumMapFromJson<ModelClass, double>(j.at("byClass"))};
}

} // namespace brimwell
