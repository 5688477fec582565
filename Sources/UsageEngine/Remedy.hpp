#pragma once

#include "UsageModel/EffortLevel.hpp"
#include "UsageModel/ModelClass.hpp"
#include "UsageModel/WhatIfSpace.hpp"
#include "UsageModel/WindowKind.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

// Chooses the least disruptive remedy for a window heading past its limit, or the largest
// step up that keeps every window comfortably inside. Prices every candidate with the
// what-if arithmetic of WhatIfSpace; the snapshot pipeline words the result.
namespace brimwell::Remedy {

// A change proposed for a window heading past its limit must land it at or under this share
// of the limit: room to spare for a forecast that errs, not just inside. The advice says so.
inline constexpr double searchTarget = 0.97;

// An upgrade must leave every window at or under this share of its limit.
inline constexpr double upgradeMargin = 0.85;

// One window as the upgrade search sees it (fractions of the window's limit scale).
struct Room {
    WindowKind kind = WindowKind::session5h;
    WhatIfSpace space;
    double used = 0;
    double endFraction = 0;
    double limit = 1;
    bool operator==(const Room&) const = default;
};

// One candidate change; an absent model or effort keeps the current one.
struct Option {
    std::optional<ModelClass> model;
    std::optional<EffortLevel> effort;
    double landing = 0;           // where the window would end under the change
    std::int64_t disruption = 0;  // 1 per effort level down + 2 per ladder rung down
    bool operator==(const Option&) const = default;
};

// The outcomes of search(), in this order.
struct Change {
    Option option;
    bool effortAloneWasEnough = false; // some effort-only change also fits
    bool operator==(const Change&) const = default;
};
struct Pause {
    double seconds = 0; // stopping this long, then going on at the same pace, ends at the limit
    bool operator==(const Pause&) const = default;
};
struct Fine {
    bool operator==(const Fine&) const = default;
};
struct PastSaving {
    bool operator==(const PastSaving&) const = default;
};
using Outcome = std::variant<Change, Pause, Fine, PastSaving>;

struct Upgrade {
    std::optional<ModelClass> model;
    std::optional<EffortLevel> effort;
    std::map<WindowKind, double> landings; // where each room's window would end
    std::int64_t gain = 0;                  // 1 per effort level up + 2 per ladder rung up
    bool operator==(const Upgrade&) const = default;
};

// The remedy for a window projected to end at `endFraction` with `used` spent and
// `remaining` seconds to its reset: a change landing at or below 0.97 x limit, else a pause,
// else fine or pastSaving. A window whose `used` has reached `limit` is pastSaving.
Outcome search(const WhatIfSpace& space, double used, double endFraction, double limit, double remaining);

// The largest step up from (`from`, `effort`) that keeps every room at or under
// upgradeMargin x its limit; absent when none fits or `from` is not on the ladder.
std::optional<Upgrade> upgrade(const std::vector<Room>& rooms, std::optional<ModelClass> from,
                               std::optional<EffortLevel> effort);

// The ladder class on which most of the space's burn runs (`other` reads as sonnet); absent
// when no share is positive.
std::optional<ModelClass> dominantTier(const WhatIfSpace& space);

// The factor by which the rest of the room's burn scales under the change; absent for a move
// to an Opus class in an Opus room that has no Opus share.
std::optional<double> factor(const Room& room, std::optional<ModelClass> model, std::optional<EffortLevel> effort);

} // namespace brimwell::Remedy
