/*
 * Converts a DayCell to and from a JSON object keyed day, weighted and level.
 */
#include "UsageModel/DayCell.hpp"

#include "UsageModel/JsonForm.hpp"

namespace brimwell {

using namespace jsonform;

void to_json(json& j, const DayCell& c) {
    j = {{"day", dateToJson(c.day)}, {"weighted", c.weighted}, {"level", c.level}};
}

void from_json(const json& j, DayCell& c) {
    // The cell is built whole before assignment, so if any field read throws, c is left unchanged.
    c = {field<Date>(j, "day"), field<double>(j, "weighted"), field<std::int64_t>(j, "level")};
}

} // namespace brimwell
