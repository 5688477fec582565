#pragma once

#include <optional>

#include "UsageModel/JsonFwd.hpp"

#include "Platform/Date.hpp"
#include "UsageModel/WindowKind.hpp"

namespace brimwell {

// One window's outlook to its reset: whether and when it runs out.
struct Projection {
    WindowKind window = WindowKind::weeklyAll;
    std::optional<Date> earliestEmpty; // on the fast outlook
    std::optional<Date> likelyEmpty;
    double endFraction = 0;            // used fraction projected at the reset
    bool willBreachBeforeReset = false;

    bool operator==(const Projection&) const = default;
};

void to_json(nlohmann::json& j, const Projection& p);
void from_json(const nlohmann::json& j, Projection& p);

} // namespace brimwell
