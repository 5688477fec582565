#pragma once

#include <cstdint>

#include "Platform/Date.hpp"
#include "UsageModel/JsonFwd.hpp"

namespace brimwell {

// One day of the history calendar.
struct DayCell {
    Date day;              // start of the calendar day
    double weighted = 0;   // log units spent that day
    std::int64_t level = 0; // heat level 0..4; 0 for a day without use

    bool operator==(const DayCell&) const = default;
};

void to_json(nlohmann::json& j, const DayCell& c);
void from_json(const nlohmann::json& j, DayCell& c);

} // namespace brimwell
