/*
 * Holds per-category token weights and per-model-class multipliers. effective() weighs an event's
 * four token counts, adds them in a fixed order and scales the sum by its class's multiplier.
 * priors() builds default weights as fixed multiples of one scale, and to_json and from_json store
 * every field.
 */
#include "UsageModel/CategoryWeights.hpp"

#include "UsageModel/JsonForm.hpp"

namespace brimwell {

double CategoryWeights::weight(TokenCategory category) const {
    switch (category) {
    case TokenCategory::input: return input;
    case TokenCategory::output: return output;
    case TokenCategory::cacheCreation: return cacheCreation;
    // cacheRead breaks out to the return after the switch, so a value outside the four cases also
    // gets the cacheRead weight.
    case TokenCategory::cacheRead: break;
    }
    return cacheRead;
}

double CategoryWeights::multiplier(ModelClass c) const {
    const auto it = classMultiplier.find(c);
    // A class missing from the map gets 1.0, leaving the sum unscaled.
    return it == classMultiplier.end() ? 1.0 : it->second;
}

double CategoryWeights::effective(const UsageEvent& event) const {
    // The order and the separate roundings are fixed so sums agree bit for bit everywhere.
    double sum = input * static_cast<double>(event.input);
    sum = sum + output * static_cast<double>(event.output);
    sum = sum + cacheCreation * static_cast<double>(event.cacheCreation);
    sum = sum + cacheRead * static_cast<double>(event.cacheRead);
    // Example: weights 1, 5, 1.25 and 0.1 with 100 input and 10 output tokens give 100 + 50 = 150,
    // then times the class multiplier.
    return sum * multiplier(event.modelClass);
}

const std::map<ModelClass, double>& CategoryWeights::pricePriors() {
    static const std::map<ModelClass, double> priors{
        {ModelClass::opus, 1.0},  {ModelClass::fable, 2.0}, {ModelClass::sonnet, 0.6},
        {ModelClass::haiku, 0.2}, {ModelClass::other, 0.6},
    };
    return priors;
}

const std::map<EffortLevel, double>& CategoryWeights::effortOutputPriors() {
    static const std::map<EffortLevel, double> priors{
        {EffortLevel::low, 0.55}, {EffortLevel::medium, 0.75}, {EffortLevel::high, 1.0},
        {EffortLevel::xhigh, 1.3}, {EffortLevel::max, 1.6},
    };
    return priors;
}

CategoryWeights CategoryWeights::priors(double scale) {
    // Each weight is a fixed multiple of scale, so scale 2 gives 2, 10, 2.5 and 0.2 in member
    // order; class multipliers are pricePriors unscaled.
    return CategoryWeights{scale, 5.0 * scale, 1.25 * scale, 0.1 * scale, pricePriors()};
}

void to_json(nlohmann::json& j, const CategoryWeights& w) {
    using namespace jsonform;
    j = json::object();
    j["input"] = w.input;
    j["output"] = w.output;
    j["cacheCreation"] = w.cacheCreation;
    j["cacheRead"] = w.cacheRead;
    j["classMultiplier"] = enumMapToJson(w.classMultiplier);
}

void from_json(const nlohmann::json& j, CategoryWeights& w) {
    using namespace jsonform;
    w.input = field<double>(j, "input");
    w.output = field<double>(j, "output");
    w.cacheCreation = field<double>(j, "cacheCreation");
    w.cacheRead = field<double>(j, "cacheRead");
    // The map is assigned whole, so classes absent from the JSON are dropped and fall back to 1.0
    // in multiplier().
    w.classMultiplier = enumMapFromJson<ModelClass, double>(j.at("classMultiplier"));
}

} // namespace brimwell
