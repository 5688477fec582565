/*
 * Learns a per-weekday usage profile from past events and uses it to predict burn over a span of
 * time. learn sums scaled units into local-day totals over the lookback, and into 24 local-hour
 * totals. From these it takes the 25th, 50th and 75th percentiles of each weekday's days, and each
 * hour's share of all usage. expectedBurn splits a span at local midnights and weighs each day's
 * level by the hour shares the piece covers, using daySharePart; cumulative adds that up hour by
 * hour into a curve. Every walk is capped by a WalkLimits step count.
 */
#include "UsageEngine/WeekdayProfile.hpp"

#include "UsageEngine/LocalClock.hpp"
#include "UsageEngine/WalkLimits.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace brimwell {

namespace {

constexpr double kHour = 3600.0;
constexpr double kDay = 86'400.0;

// Linear interpolation between the sorted samples at position (n - 1) x q.
double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    if (values.size() == 1) return values.front();
    std::sort(values.begin(), values.end(),
              [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
    double pos = static_cast<double>(values.size() - 1) * q;
    auto i = static_cast<std::size_t>(pos);
    if (i + 1 < values.size()) return values[i] + (pos - static_cast<double>(i)) * (values[i + 1] - values[i]);
    return values[i];
}

// An index out of range reads as 0 instead of failing.
double entry(const std::vector<double>& list, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return 0;
    return list[static_cast<std::size_t>(index)];
}

} // namespace

// Zero levels and counts, but flat hour shares of 1/24, so a whole day still sums to a share of 1.
WeekdayProfile WeekdayProfile::empty() {
    return WeekdayProfile{std::vector<double>(7, 0.0), std::vector<double>(7, 0.0), std::vector<double>(7, 0.0),
                          std::vector<double>(24, 1.0 / 24.0), std::vector<std::int64_t>(7, 0)};
}

WeekdayProfile WeekdayProfile::learn(std::span<const UsageEvent> events, const CategoryWeights& weights,
                                     const platform::TimeZone& timeZone, Date through, int lookbackWeeks,
                                     double scale) {
    return learn(EventTimeline(events, weights), timeZone, through, lookbackWeeks, scale);
}

WeekdayProfile WeekdayProfile::learn(const EventTimeline& events, const platform::TimeZone& timeZone, Date through,
                                     int lookbackWeeks, double scale, std::optional<ModelBucket> bucket) {
    // Keeps events in the given bucket, with OpusOnly::no.
    EventFilter filter{OpusOnly::no, bucket};
    LocalClock clock(timeZone);
    auto dayOf = [&](std::size_t i) { return clock.local(events.ts(i)).day; };

    // The first passing event bounds the sample, so days before any usage are not counted as idle
    // days.
    std::optional<std::size_t> first;
    for (std::size_t i = 0; i < events.size() && !first; ++i)
        if (filter.passes(events.modelClass(i))) first = i;
    if (!first) return empty();

    // Days are walked as local day numbers, so a zone whose midnight is skipped once a year
    // keeps every day keyed by the same number as its events.
    std::int64_t today = clock.local(through).day;
    // Example: lookback 8, today day 1000 and the first event on day 980 give begin 980, so 20
    // days are sampled. Today itself is excluded, so a partial day is never sampled.
    std::int64_t begin = std::max(today - 7 * static_cast<std::int64_t>(lookbackWeeks), dayOf(*first));
    begin = std::max(begin, today - static_cast<std::int64_t>(WalkLimits::maxDailySteps));

    std::map<std::int64_t, double> dayTotals;
    std::vector<double> hourTotals(24, 0.0);
    if (begin < today) {
        // A day of slack on either side of the instant range; the day numbers decide.
        Date rangeStart = through - static_cast<double>(today - begin + 2) * kDay;
        // One day past through, matching the slack on the start side.
        std::size_t end = events.firstAfter(through + kDay);
        // The local day and hour, and their totals, are looked up once per local hour that
        // holds events.
        LocalClock::HourWalk hours(clock);
        double* dayTotal = nullptr;
        double* hourTotal = nullptr;
        for (std::size_t i = events.firstAtOrAfter(rangeStart); i < end; ++i) {
            if (!filter.passes(events.modelClass(i))) continue;
            // find is true when this event starts a new local hour; the day and hour pointers are
            // only set then, and hold for the events that follow.
            if (hours.find(events.ts(i))) {
                const LocalClock::Local& local = hours.local();
                const bool sampled = local.day >= begin && local.day < today;
                // Days outside begin to today get no day pointer, so their events add to neither
                // the day totals nor the hour totals.
                dayTotal = sampled ? &dayTotals[local.day] : nullptr;
                hourTotal = &hourTotals[static_cast<std::size_t>(std::clamp(local.hour, 0, 23))];
            }
            if (!dayTotal) continue;
            double w = scale * events.units(i);
            *dayTotal += w;
            *hourTotal += w;
        }
    }

    std::array<std::vector<double>, 7> samples;
    // Every day in range gives a sample, 0 when it holds no events, so idle days pull the
    // quantiles down.
    for (std::int64_t d = begin; d < today; ++d) {
        auto it = dayTotals.find(d);
        // weekdayOfDay counts from 1, so subtracting 1 gives the array slot.
        samples[static_cast<std::size_t>(LocalClock::weekdayOfDay(d) - 1)].push_back(
            it == dayTotals.end() ? 0.0 : it->second);
    }

    WeekdayProfile profile = empty();
    double hourSum = 0;
    for (double h : hourTotals) hourSum += h;
    // With no usage in range, the flat 1/24 shares from empty() stay.
    if (hourSum > 0)
        for (std::size_t h = 0; h < 24; ++h) profile.hourShare[h] = hourTotals[h] / hourSum;
    for (std::size_t w = 0; w < 7; ++w) {
        profile.dayLevel[w] = quantile(samples[w], 0.5);
        profile.dayLow[w] = quantile(samples[w], 0.25);
        profile.dayHigh[w] = quantile(samples[w], 0.75);
        profile.sampleCount[w] = static_cast<std::int64_t>(samples[w].size());
    }
    return profile;
}

const std::vector<double>& WeekdayProfile::levels(Quantile quantile) const {
    switch (quantile) {
    case Quantile::low: return dayLow;
    case Quantile::typical: return dayLevel;
    case Quantile::high: break;
    }
    return dayHigh;
}

double WeekdayProfile::expectedBurn(Date from, Date to, Quantile quantile, const platform::TimeZone& timeZone) const {
    return expectedBurn(from, to, quantile, LocalClock(timeZone));
}

double WeekdayProfile::expectedBurn(Date from, Date to, Quantile quantile, const LocalClock& clock) const {
    // An empty or reversed span, or a NaN bound, burns nothing.
    if (!(to > from)) return 0;
    const std::vector<double>& level = levels(quantile);
    double sum = 0;
    Date cursor = from;
    for (std::size_t steps = 0; cursor < to && steps < WalkLimits::maxDailySteps; ++steps) {
        Date pieceEnd = std::min(clock.nextDayStart(cursor), to);
        // If the next day start does not move past cursor, the piece runs to the end, which ends
        // the loop.
        if (!(pieceEnd > cursor)) pieceEnd = to;
        int weekday = std::clamp(clock.local(cursor).weekday - 1, 0, 6);
        // Example: a weekday level of 0.2 and a piece whose hour shares sum to 0.3 add 0.06.
        sum += entry(level, weekday) * daySharePart(cursor, pieceEnd, clock);
        cursor = pieceEnd;
    }
    return sum;
}

std::vector<SeriesPoint> WeekdayProfile::cumulative(Date from, Date to, Quantile quantile,
                                                    const platform::TimeZone& timeZone) const {
    LocalClock clock(timeZone);
    std::vector<SeriesPoint> curve{{from, 0}};
    double running = 0;
    Date cursor = from;
    for (std::size_t steps = 0; cursor < to; ++steps) {
        // The last allowed step runs straight to `to`, so the curve always ends at `to`.
        Date stepEnd = steps + 1 >= WalkLimits::maxHourlySteps ? to : std::min(cursor + kHour, to);
        if (!(stepEnd > cursor)) stepEnd = to;
        running += expectedBurn(cursor, stepEnd, quantile, clock);
        curve.push_back({stepEnd, running});
        cursor = stepEnd;
    }
    return curve;
}

double WeekdayProfile::daySharePart(Date from, Date to, const platform::TimeZone& calendar) const {
    return daySharePart(from, to, LocalClock(calendar));
}

double WeekdayProfile::daySharePart(Date from, Date to, const LocalClock& clock) const {
    if (!(to > from)) return 0;
    double sum = 0;
    Date cursor = from;
    for (std::size_t steps = 0; cursor < to && steps < WalkLimits::maxHourlySteps; ++steps) {
        Date pieceEnd = std::min(clock.nextHourBoundary(cursor), to);
        if (!(pieceEnd > cursor)) pieceEnd = to;
        // A partial hour weighs its share by its fraction, clamped to between zero and one hour.
        double hours = std::clamp((pieceEnd - cursor) / kHour, 0.0, 1.0);
        sum += hours * entry(hourShare, std::clamp(clock.local(cursor).hour, 0, 23));
        cursor = pieceEnd;
    }
    return sum;
}

// Usable once any weekday has at least two sampled days.
bool WeekdayProfile::isUsable() const {
    return std::any_of(sampleCount.begin(), sampleCount.end(), [](std::int64_t n) { return n >= 2; });
}

// The sum of the seven median day levels.
double WeekdayProfile::typicalWeekTotal() const {
    double sum = 0;
    for (double d : dayLevel) sum += d;
    return sum;
}

void to_json(nlohmann::json& j, const WeekdayProfile& p) {
    j = nlohmann::json{{"dayLevel", p.dayLevel},
                       {"dayLow", p.dayLow},
                       {"dayHigh", p.dayHigh},
                       {"hourShare", p.hourShare},
                       {"sampleCount", p.sampleCount}};
}

// Each key is read straight into p in order; a missing key or wrong type throws from nlohmann.
void from_json(const nlohmann::json& j, WeekdayProfile& p) {
    j.at("dayLevel").get_to(p.dayLevel);
    j.at("dayLow").get_to(p.dayLow);
    j.at("dayHigh").get_to(p.dayHigh);
    j.at("hourShare").get_to(p.hourShare);
    j.at("sampleCount").get_to(p.sampleCount);
}

} // namespace brimwell
