/*
 * Picks a session block's dominant model class and gives SessionBlock its JSON form: an object of
 * start, end, usedFraction, byModelClass and isCurrent.
 */
#include "UsageModel/SessionBlock.hpp"

#include "UsageModel/JsonForm.hpp"
#include "UsageModel/ShareMaps.hpp"

namespace brimwell {

ModelClass SessionBlock::dominantClass() const {
    // largestEntry prefers any number to NaN, so a map whose values are all NaN still yields an
    // entry, the first class by raw text, rather than other.
    auto top = largestEntry(byModelClass);
    return top ? top->first : ModelClass::other;
}

} // namespace brimwell

namespace brimwell {

using namespace jsonform;

void to_json(json& j, const SessionBlock& b) {
    j = {{"start", dateToJson(b.start)},
         {"end", dateToJson(b.end)},
         {"usedFraction", b.usedFraction},
         {"byModelClass", enumMapToJson(b.byModelClass)},
         {"isCurrent", b.isCurrent}};
}

void from_json(const json& j, SessionBlock& b) {
    b = {field<Date>(j, "start"), field<Date>(j, "end"), field<double>(j, "usedFraction"),
         enumMapFromJson<ModelClass, double>(j.at("byModelClass")), field<bool>(j, "isCurrent")};
}

} // namespace brimwell
