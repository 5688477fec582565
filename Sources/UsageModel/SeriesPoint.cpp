/*
 * Gives SeriesPoint the JSON object {t, used}, with t in dateToJson's date form, and gives
 * SeriesScale its raw-text JSON form.
 */
#include "UsageModel/SeriesPoint.hpp"

#include "UsageModel/JsonForm.hpp"

namespace brimwell {

using namespace jsonform;

BRIMWELL_DEFINE_RAW_ENUM_JSON(SeriesScale)

void to_json(json& j, const SeriesPoint& p) { j = {{"t", dateToJson(p.t)}, {"used", p.used}}; }

void from_json(const json& j, SeriesPoint& p) { p = {field<Date>(j, "t"), field<double>(j, "used")}; }

} // namespace brimwell
