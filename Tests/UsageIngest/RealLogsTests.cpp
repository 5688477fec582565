// A real ~/.claude/projects tree (Claude Code 2.1.38/2.1.39): the per-UTC-day totals must
// match those two independent readers agree on.
#include "Support/RealLogs.hpp"
#include "UsageIngest/IngestStore.hpp"
#include "UsageIngest/LogDiscovery.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace brimwell {
namespace {

struct DayTotals {
    std::int64_t input = 0, output = 0, cacheCreation = 0, cacheRead = 0, events = 0;
    bool operator==(const DayTotals&) const = default;
};

void PrintTo(const DayTotals& t, std::ostream* os) {
    *os << t.input << " / " << t.output << " / " << t.cacheCreation << " / " << t.cacheRead << " over " << t.events;
}

TEST(RealLogs, PerDayTotalsMatchTheReference) {
    BRIMWELL_REAL_LOGS_OR_SKIP(samples);
    auto files = LogDiscovery(samples / "projects").discover();
    ASSERT_EQ(files.size(), 20u);

    IngestStore store(IngestStore::InMemory{});
    auto stats = store.sync(files);
    EXPECT_EQ(stats.filesUnreadable, 0);
    EXPECT_EQ(stats.eventsInserted, 1824); // every assistant line is handed over...
    EXPECT_TRUE(store.anchors().empty());

    std::map<std::string, DayTotals> byDay;
    for (const UsageEvent& e : *store.allEvents()) {
        const auto day = static_cast<std::int64_t>(std::floor(e.ts.secondsSince1970() / 86'400));
        DayTotals& t = byDay[day == 20'494 ? "2026-02-10" : day == 20'495 ? "2026-02-11" : day == 20'496 ? "2026-02-12" : "?"];
        t.input += e.input;
        t.output += e.output;
        t.cacheCreation += e.cacheCreation;
        t.cacheRead += e.cacheRead;
        t.events += 1;
    }
    // ...and kept once per response.
    const std::map<std::string, DayTotals> expected{
        {"2026-02-10", {1'852, 1'839, 96'811, 984'890, 35}},
        {"2026-02-11", {2'776, 79'267, 670'956, 31'179'675, 313}},
        {"2026-02-12", {4'513, 114'688, 1'297'908, 45'163'970, 551}},
    };
    EXPECT_EQ(byDay, expected);

    // A second pass finds nothing new and changes nothing.
    EXPECT_EQ(store.sync(files).eventsInserted, 0);
    EXPECT_EQ(store.allEvents()->size(), 899u);
}

} // namespace
} // namespace brimwell
