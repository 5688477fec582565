#pragma once

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"
#include "UsageEngine/EventTimeline.hpp"
#include "UsageModel/CategoryWeights.hpp"
#include "UsageModel/JsonFwd.hpp"
#include "UsageModel/ModelClass.hpp"
#include "UsageModel/SeriesPoint.hpp"
#include "UsageModel/UsageEvent.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace brimwell {

class LocalClock;

// How much the user spends on each weekday (Sunday first) and how a day's use spreads over
// its 24 clock hours, learned from whole past days. Day totals are log units x the learner's
// scale. Its operations are pure and never throw (the JSON reader throws nlohmann's
// exceptions on a mismatch).
struct WeekdayProfile {
    enum class Quantile { low, typical, high };

    std::vector<double> dayLevel;            // 7 medians
    std::vector<double> dayLow;              // 7 25th percentiles
    std::vector<double> dayHigh;             // 7 75th percentiles
    std::vector<double> hourShare;           // 24 shares of a day, summing to 1
    std::vector<std::int64_t> sampleCount;   // 7 counts of sampled days

    // Zero levels and counts, uniform hour shares.
    static WeekdayProfile empty();

    // Learns from the events of the whole days in the lookbackWeeks x 7 calendar days before
    // the day of `through` (today and later ignored), starting no earlier than the day of the
    // first event; idle days count as 0. Empty without events.
    static WeekdayProfile learn(std::span<const UsageEvent> events, const CategoryWeights& weights,
                                const platform::TimeZone& timeZone, Date through, int lookbackWeeks, double scale);
    // The same over a timeline, keeping only the events of `bucket` when one is given.
    static WeekdayProfile learn(const EventTimeline& events, const platform::TimeZone& timeZone, Date through,
                                int lookbackWeeks, double scale, std::optional<ModelBucket> bucket = std::nullopt);

    // Expected use in [from, to) at a quantile: each local-day piece adds its weekday's level
    // times the part of the day's hour shares it covers. 0 when to <= from.
    double expectedBurn(Date from, Date to, Quantile quantile, const platform::TimeZone& timeZone) const;
    double expectedBurn(Date from, Date to, Quantile quantile, const LocalClock& clock) const;

    // The running expected use: (from, 0), a point every 3,600 s after `from` and one at `to`.
    std::vector<SeriesPoint> cumulative(Date from, Date to, Quantile quantile,
                                        const platform::TimeZone& timeZone) const;

    // The share of a day's use that hourShare puts in [from, to) (one day's span): each
    // clock-hour piece counts by the part of the hour it covers (at most 1).
    double daySharePart(Date from, Date to, const platform::TimeZone& calendar) const;
    double daySharePart(Date from, Date to, const LocalClock& clock) const;

    // Some weekday has at least two sampled days.
    bool isUsable() const;
    // The sum of the seven typical day levels.
    double typicalWeekTotal() const;

    bool operator==(const WeekdayProfile&) const = default;

private:
    const std::vector<double>& levels(Quantile quantile) const;
};

// Keyed form: the field names as keys, each a list, all required.
void to_json(nlohmann::json& j, const WeekdayProfile& p);
void from_json(const nlohmann::json& j, WeekdayProfile& p);

} // namespace brimwell
