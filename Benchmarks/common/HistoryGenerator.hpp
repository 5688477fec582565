#pragma once

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"
#include "UsageModel/Anchor.hpp"
#include "UsageModel/GaugeReading.hpp"
#include "UsageModel/UsageEvent.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brimwell {

// What the app would hold after ingesting a heavy user's logs: the events, the limit notices
// found in them, and the status line's latest reading.
struct GeneratedHistory {
    std::vector<UsageEvent> events; // ascending ts
    std::vector<Anchor> anchors;    // ceiling notices, ascending ts
    GaugeReading gauge;             // captured shortly before now, all three windows
    Date now;
    platform::TimeZone timeZone;
    // The weekly windows' next reset after now; earlier weeks end at weeklyReset - k x 604,800 s.
    Date weeklyReset;
};

// A made-up but lifelike history for benchmarks: busy weekdays and quiet weekends, morning,
// afternoon and evening stretches of work with gaps between them, several sessions in
// parallel, weeks of holiday, a user whose use grows over the year, the model names and
// effort levels Claude Code logs (older logs carry no effort), cache reads that grow with a
// session's context until it is compacted, ceilings in the busiest sessions and weeks, and a
// gauge reading whose percentages agree with those ceilings. The same options always give
// the same history.
namespace HistoryGenerator {

struct Options {
    std::size_t eventCount = 1'000'000;
    Date now = Date::since1970(1'797'518'000); // Thursday 17 December 2026, 15:33 in Berlin
    double days = 365;                         // how far back the history reaches
    std::string timeZone = "Europe/Berlin";
    std::uint64_t seed = 0x5eed'b417'2026;
};

// Exactly options.eventCount events (none when it is 0) in the `days` before options.now,
// ending with a stretch of work that runs up to now.
// Throws std::invalid_argument for an unknown zone name or a span of days that is not
// between 1 and 3,650.
GeneratedHistory generate(const Options& options);

} // namespace HistoryGenerator

} // namespace brimwell
