/*
 * Builds a reproducible synthetic year of usage ending at `end`, together with limit notices and a
 * gauge reading. Each hour's expected event count is its weekday weight times its hour weight,
 * scaled so the year sums to about `eventCount`, and a random busy factor is applied per day.
 * Events get a model class, an optional effort and lognormal token counts, and are then sorted
 * oldest first. Anchors follow a fixed four-day rhythm, and the gauge is stamped two minutes
 * before `end`.
 */
#include "HeavyHistory.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>

namespace brimwell::bench {

namespace {

constexpr double day = 86400, hour = 3600;

// Relative activity by weekday (Sunday first) and by hour of day.
constexpr std::array<double, 7> weekdayWeight{0.25, 1.0, 1.15, 1.1, 1.05, 0.85, 0.3};
// Night hours weigh almost nothing, while late morning and the afternoon from 13:00 to 18:00 weigh
// most.
double hourWeight(int h) {
    if (h < 7) return 0.02;
    if (h < 9) return 0.4;
    if (h < 12) return 1.0;
    if (h < 13) return 0.5;
    if (h < 18) return 1.1;
    if (h < 22) return 0.45;
    return 0.1;
}

} // namespace

HeavyHistory makeHeavyHistory(std::size_t eventCount, Date end) {
    // A fixed seed makes the same `eventCount` and `end` always give the same history.
    std::mt19937_64 rng(20261214);
    std::uniform_real_distribution<double> uniform(0, 1);
    // A lognormal with mu 0 has median 1, so each base count passed to `count64` is the typical
    // token count and the spread is skewed upward.
    std::lognormal_distribution<double> tokens(0, 0.6);

    const Date start = end - 365 * day;
    double totalWeight = 0;
    // The sum covers 52 full weeks plus one day, so it hardly depends on which weekday day 0
    // really is.
    for (int d = 0; d < 365; ++d)
        for (int h = 0; h < 24; ++h) totalWeight += weekdayWeight[(d + 4) % 7] * hourWeight(h);
    // The busy factor 0.6 + 0.8u averages 1, so the expected total stays near `eventCount`.
    const double perWeight = static_cast<double>(eventCount) / totalWeight;

    HeavyHistory history;
    history.events.reserve(eventCount + eventCount / 10);
    int session = 0;
    for (int d = 0; d < 365; ++d) {
        // 1970-01-01 was a Thursday; the history's days count from `start`'s day.
        const Date dayStart = Date::since1970(std::floor(start.secondsSince1970() / day) * day + d * day);
        // Epoch day 0 was a Thursday, index 4 with Sunday first: epoch day 3 gives (3 + 4) mod 7 =
        // 0, a Sunday.
        const int weekday = static_cast<int>(std::fmod(std::floor(dayStart.secondsSince1970() / day) + 4, 7));
        const double busy = weekdayWeight[weekday] * (0.6 + 0.8 * uniform(rng)); // some weeks run hot
        for (int h = 0; h < 24; ++h) {
            // The session counter rises at hours 0, 5, 10, 15 and 20, giving five sessions a day.
            if (h % 5 == 0) ++session; // a new session every few hours
            const double expected = perWeight * busy * hourWeight(h);
            // Adding a uniform before flooring rounds randomly while keeping the mean: an expected
            // 2.3 gives 3 with probability 0.3 and 2 otherwise.
            const auto count = static_cast<int>(std::floor(expected + uniform(rng)));
            for (int i = 0; i < count; ++i) {
                const double pick = uniform(rng);
                const ModelClass cls = pick < 0.45 ? ModelClass::opus
                                      : pick < 0.85 ? ModelClass::sonnet
                                      : pick < 0.95 ? ModelClass::haiku
                                                    : ModelClass::fable;
                std::optional<EffortLevel> effort;
                // Haiku never gets an effort; the other classes draw low, medium, high, xhigh or
                // max at 10/20/55/10/5 percent, and one in five of those draws is then cleared.
                if (cls != ModelClass::haiku) {
                    const double e = uniform(rng);
                    effort = e < 0.1 ? EffortLevel::low : e < 0.3 ? EffortLevel::medium : e < 0.85 ? EffortLevel::high
                           : e < 0.95 ? EffortLevel::xhigh : EffortLevel::max;
                    if (uniform(rng) < 0.2) effort.reset();
                }
                auto count64 = [&](double base) { return static_cast<std::int64_t>(base * tokens(rng)); };
                history.events.push_back({dayStart + h * hour + uniform(rng) * hour, "session-" + std::to_string(session),
                                          "claude-model", cls, count64(1500), count64(700), count64(2500),
                                          count64(30000), effort});
            }
        }
    }
    std::stable_sort(history.events.begin(), history.events.end(),
                     [](const UsageEvent& a, const UsageEvent& b) { return a.ts < b.ts; });
    while (!history.events.empty() && history.events.back().ts > end) history.events.pop_back();

    // Limit notices: a session ceiling every few days, a weekly one now and then.
    for (int d = 3; d < 365; d += 4) {
        // Session ceilings fall at 15 hours past `start` on days 3, 7, …, 363 (91 of them) and
        // reset two hours later; on days with d mod 28 = 3 (13 days) a weekly ceiling is added
        // that resets three days later.
        const Date at = start + d * day + 15 * hour;
        history.anchors.push_back({at, AnchorSource::syntheticLog, WindowKind::session5h, AnchorKind::ceiling, 1.0,
                                   at + 2 * hour});
        if (d % 28 == 3)
            history.anchors.push_back({at, AnchorSource::syntheticLog, WindowKind::weeklyAll, AnchorKind::ceiling, 1.0,
                                       at + 3 * day});
    }

    // The five-hour gauge reads 42% and resets three hours after `end`; the seven-day and
    // seven-day opus windows read 58% and 36% and reset 2.5 days after `end`.
    const Date captured = end - 120;
    history.gauge = {captured.secondsSince1970(),
                     "statusLine",
                     {{"five_hour", {42.0, (end + 3 * hour).secondsSince1970()}},
                      {"seven_day", {58.0, (end + 2.5 * day).secondsSince1970()}},
                      {"seven_day_opus", {36.0, (end + 2.5 * day).secondsSince1970()}}}};
    return history;
}

} // namespace brimwell::bench
