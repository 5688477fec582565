#pragma once

#include <array>

#include "UsageModel/JsonFwd.hpp"

#include "Platform/Date.hpp"
#include "UsageModel/RawEnum.hpp"

namespace brimwell {

// One point of a chart curve: cumulative use at `t`, in the series unit.
struct SeriesPoint {
    Date t;
    double used = 0;

    bool operator==(const SeriesPoint&) const = default;
};

// The unit of every value of a week series.
enum class SeriesScale {
    capFraction,  // fractions of the weekly cap: 1 is the limit
    typicalWeeks, // multiples of a typical week's total: no limit line
};

template <>
struct RawEnumTraits<SeriesScale> {
    static constexpr std::array<RawCase<SeriesScale>, 2> cases{{
        BRIMWELL_RAW_CASE(SeriesScale, capFraction),
        BRIMWELL_RAW_CASE(SeriesScale, typicalWeeks),
    }};
};

BRIMWELL_DECLARE_RAW_ENUM_JSON(SeriesScale);
void to_json(nlohmann::json& j, const SeriesPoint& p);
void from_json(const nlohmann::json& j, SeriesPoint& p);

} // namespace brimwell
