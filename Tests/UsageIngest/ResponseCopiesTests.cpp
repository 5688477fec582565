#include "UsageIngest/ResponseCopies.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brimwell {

void PrintTo(const ResponseRow& r, std::ostream* os) {
    *os << "log " << r.logId << " at " << r.ts << " counts " << r.counts[0] << "/" << r.counts[1] << "/"
        << r.counts[2] << "/" << r.counts[3] << (r.notesCopies ? " noting copies" : "");
}

namespace {

// A response three logs hold: log 1's copy came first and names the row, log 3's copy is
// earlier than log 2's, and each log holds the largest of one count.
const std::vector<LogCopy> kThreeLogs = {
    {1, 10, {5, 50, 1, 7}},
    {2, 12, {5, 40, 9, 7}},
    {3, 11, {6, 30, 1, 7}},
};

TEST(ResponseCopies, ALogReadAgainLeavesTheResponseWhatTheOtherLogsHold) {
    struct Case {
        const char* name;
        std::vector<LogCopy> copies;
        std::int64_t readAgain;
        bool changed;
        ResponseRow row; // after: as it was when nothing changed
        std::vector<std::int64_t> logsLeft;
    };
    const ResponseRow start{1, 10, {6, 50, 9, 7}, true};
    const Case cases[] = {
        {"the row's own log: the earliest copy left names it", kThreeLogs, 1, true,
         {3, 11, {6, 40, 9, 7}, true}, {2, 3}},
        {"another log: the row keeps its log and time", kThreeLogs, 2, true, {1, 10, {6, 50, 1, 7}, true}, {1, 3}},
        {"one copy left: nothing more to note", {kThreeLogs[0], kThreeLogs[1]}, 1, true,
         {2, 12, {5, 40, 9, 7}, false}, {2}},
        {"a log that noted no copy", kThreeLogs, 4, false, start, {1, 2, 3}},
        {"the only log: the row goes with its rows", {kThreeLogs[0]}, 1, false, start, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResponseRow row = start;
        std::vector<LogCopy> copies = c.copies;
        EXPECT_EQ(dropCopy(row, copies, c.readAgain), c.changed);
        EXPECT_EQ(row, c.row);
        std::vector<std::int64_t> logsLeft;
        for (const LogCopy& copy : copies) logsLeft.push_back(copy.logId);
        EXPECT_EQ(logsLeft, c.logsLeft);
    }
}

TEST(ResponseCopies, TakingALogsCopyOutUndoesMergingIt) {
    // The row as one log's copies left it, then another log's copy merged in and taken out
    // again: the counts the first log holds, no copies noted. Larger, smaller and equal copies.
    const ResponseRow alone{1, 10, {5, 50, 1, 7}, false};
    const LogCopy others[] = {
        {2, 12, {9, 90, 9, 9}},
        {2, 8, {1, 1, 1, 1}},
        {2, 10, {5, 50, 1, 7}},
    };
    for (const LogCopy& other : others) {
        SCOPED_TRACE(other.ts);
        ResponseRow row = alone;
        std::vector<LogCopy> copies;
        mergeCopy(row, other, [&](const LogCopy& c) { noteCopy(copies, c); });
        ASSERT_TRUE(row.notesCopies);
        ASSERT_EQ(copies.size(), 2u);
        EXPECT_TRUE(dropCopy(row, copies, 2));
        EXPECT_EQ(row, alone);
    }
}

} // namespace
} // namespace brimwell
