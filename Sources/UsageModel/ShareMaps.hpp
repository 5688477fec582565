#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "UsageModel/RawEnum.hpp"

namespace brimwell {

// Picking the largest or smallest entry of a share or price map keyed by an enumeration.
// Entries are walked in raw-text order and a later entry wins only when strictly better, so
// equal values go to the key with the smaller raw text whatever the map's own order is. A
// number always beats NaN, so a NaN entry is picked only when every value is NaN.

// Every case of E, ordered by raw text compared byte by byte.
template <RawEnum E>
constexpr auto casesByRawText() {
    auto cases = allCases<E>();
    std::sort(cases.begin(), cases.end(), [](E a, E b) { return rawTextLess(a, b); });
    return cases;
}

namespace detail {
template <RawEnum E, typename Better>
std::optional<std::pair<E, double>> pickEntry(const std::map<E, double>& map, Better better) {
    std::optional<std::pair<E, double>> held;
    for (E key : casesByRawText<E>()) {
        auto it = map.find(key);
        if (it == map.end()) continue;
        const bool replaces = !held || (std::isnan(held->second) && !std::isnan(it->second)) ||
                              better(it->second, held->second);
        if (replaces) held = *it;
    }
    return held;
}
} // namespace detail

// The entry with the greatest value; absent for an empty map.
template <RawEnum E>
std::optional<std::pair<E, double>> largestEntry(const std::map<E, double>& map) {
    return detail::pickEntry(map, [](double a, double b) { return a > b; });
}

// The entry with the smallest value; absent for an empty map.
template <RawEnum E>
std::optional<std::pair<E, double>> smallestEntry(const std::map<E, double>& map) {
    return detail::pickEntry(map, [](double a, double b) { return a < b; });
}

} // namespace brimwell
