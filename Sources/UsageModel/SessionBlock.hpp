#pragma once

#include <map>

#include "UsageModel/JsonFwd.hpp"

#include "Platform/Date.hpp"
#include "UsageModel/ModelClass.hpp"

namespace brimwell {

// One 5-hour session block: opened by an event, lasting exactly 18,000 s.
struct SessionBlock {
    Date start;                               // time of its first event
    Date end;                                 // start + 18,000 s
    double usedFraction = 0;                  // log units, or a fraction of the session cap once rescaled
    std::map<ModelClass, double> byModelClass; // the same use per class
    bool isCurrent = false;                   // start <= now < end

    // The class with the largest use; `other` for an empty map. Equal values go to the
    // smaller raw text, as everywhere else a map's top entry is picked.
    ModelClass dominantClass() const;

    bool operator==(const SessionBlock&) const = default;
};

void to_json(nlohmann::json& j, const SessionBlock& b);
void from_json(const nlohmann::json& j, SessionBlock& b);

} // namespace brimwell
