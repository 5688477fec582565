#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "UsageModel/JsonFwd.hpp"

#include "Platform/Date.hpp"
#include "UsageModel/EffortLevel.hpp"
#include "UsageModel/ModelClass.hpp"
#include "UsageModel/WhatIfSpace.hpp"

namespace brimwell {

// What the user runs right now: the model-class and effort mix of the Claude Code sessions
// with a turn inside the look-back, and whether that mix is settled enough to advise on.
struct LiveModel {
    struct Session {
        std::string id;                    // the sessionId of its events
        ModelClass modelClass = ModelClass::other; // class of its latest turn
        std::optional<EffortLevel> effort; // level of its latest turn that reported one
        Date lastTurn;
        double weight = 0;                 // log units inside the look-back

        bool operator==(const Session&) const = default;
    };

    // The look-back of every live model the system builds: 45 minutes.
    static constexpr TimeInterval defaultLookback = 2700.0;
    // The share a class or level must reach to count as settled.
    static constexpr double consensus = 0.9;

    std::vector<Session> sessions;         // newest latest turn first
    std::map<ModelClass, double> byClass;  // share of the look-back's log units per class
    std::map<EffortLevel, double> byEffort; // share of the effort-tagged log units per level
    double outputShare = 0;
    double weight = 0;                     // log units inside the look-back
    std::int64_t turns = 0;
    std::optional<Date> lastTurn;
    TimeInterval lookback = defaultLookback;

    // True when there was a turn and it cost something.
    bool isLive() const;
    // True when isLive() and there were three turns or more.
    bool isWellConditioned() const;
    // The class carrying at least `threshold` of the live use; never `other`; absent when
    // not live or when the largest class falls short (equal shares: smaller raw text).
    std::optional<ModelClass> settledClass(double threshold) const;
    // The level carrying at least `threshold` of the effort-tagged live use.
    std::optional<EffortLevel> settledEffort(double threshold) const;
    // True when more than one session is live.
    bool isConcurrent() const;
    // The what-if space of the live mix with the prices (and, for untagged use, the current
    // effort) of `pricedBy`; absent when not live or with fewer than three turns.
    std::optional<WhatIfSpace> space(const WhatIfSpace& pricedBy) const;

    bool operator==(const LiveModel&) const = default;
};

void to_json(nlohmann::json& j, const LiveModel::Session& s);
void from_json(const nlohmann::json& j, LiveModel::Session& s);
void to_json(nlohmann::json& j, const LiveModel& m);
void from_json(const nlohmann::json& j, LiveModel& m);

} // namespace brimwell
