/*
 * Answers what a norm's basis lets the dashboard claim and label, and converts a norm to and from
 * JSON. The basis alone decides each answer. Median and mean allow under-use claims and a typical
 * curve. Single allows only the curve. currentPace gets a label and nothing else, and none gets
 * nothing.
 */
#include "UsageModel/WeeklyNorm.hpp"

#include <utility>

#include "UsageModel/JsonForm.hpp"

namespace brimwell {

bool WeeklyNorm::supportsUnderUseClaims() const {
    return basis == Basis::median || basis == Basis::mean;
}

bool WeeklyNorm::hasTypicalCurve() const {
    return basis == Basis::median || basis == Basis::mean || basis == Basis::single;
}

std::string_view WeeklyNorm::curveLabel() const {
    switch (basis) {
    case Basis::median: return "a typical week for you";
    case Basis::mean: return "your last two weeks";
    case Basis::single: return "last week";
    case Basis::currentPace: return "your current pace";
    case Basis::none: break;
    }
    // Only basis none reaches this line, because its case breaks out of the switch, so its label
    // is empty.
    return "";
}

} // namespace brimwell

namespace brimwell {

using namespace jsonform;

BRIMWELL_DEFINE_RAW_ENUM_JSON(WeeklyNorm::Basis)

void to_json(json& j, const WeeklyNorm& n) {
    j = {{"rawTypicalTotal", n.rawTypicalTotal},
         {"samples", n.samples},
         {"basis", enumToJson(n.basis)},
         {"coneHigh", n.coneHigh},
         {"coneLow", n.coneLow}};
}

void from_json(const json& j, WeeklyNorm& n) {
    const json& samples = j.at("samples");
    // Samples must be an array, and each entry is read as a number. The whole norm is built before
    // it is assigned, so a throw while reading leaves n as it was.
    if (!samples.is_array()) throw json::type_error::create(302, "expected a list", &samples);
    std::vector<double> totals;
    for (const json& s : samples) totals.push_back(number(s));
    n = {field<double>(j, "rawTypicalTotal"), std::move(totals),
         enumFromJson<WeeklyNorm::Basis>(j.at("basis")), field<double>(j, "coneHigh"),
         field<double>(j, "coneLow")};
}

} // namespace brimwell
