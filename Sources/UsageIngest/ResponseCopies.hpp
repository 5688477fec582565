#pragma once

// How the copies of one API response merge, every rule in one place. Claude Code writes a line
// per content block of a response, all with the same ids: input and cache counts repeat and
// output grows to its final figure. And one response can sit in several logs (a resumed or
// forked session copies earlier turns into a new log). Three rules: copies within one log
// merge into one event (mergeCounts); a log's copy merges into the response's row, which notes
// each log's own copy once a second log holds it (mergeCopy, noteCopy); and a log read again
// takes its copy back out (dropCopy). Logs are named by their number (log_file's id).

#include "UsageModel/UsageEvent.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace brimwell {

// An event's input, output, cache-creation and cache-read counts.
using Counts = std::array<std::int64_t, 4>;

inline Counts countsOf(const UsageEvent& e) { return {e.input, e.output, e.cacheCreation, e.cacheRead}; }

inline void setCounts(UsageEvent& e, const Counts& c) {
    e.input = c[0];
    e.output = c[1];
    e.cacheCreation = c[2];
    e.cacheRead = c[3];
}

inline Counts maxCounts(const Counts& a, const Counts& b) {
    return {std::max(a[0], b[0]), std::max(a[1], b[1]), std::max(a[2], b[2]), std::max(a[3], b[3])};
}

// Copies within one log: the event keeps its time and takes the larger of each count.
inline void mergeCounts(UsageEvent& into, const UsageEvent& copy) { setCounts(into, maxCounts(countsOf(into), countsOf(copy))); }

// One log's own copy of a response: its earliest time and largest counts.
struct LogCopy {
    std::int64_t logId = 0;
    double ts = 0;
    Counts counts{};
};

// Notes one log's copy among a response's noted copies: a log noted already keeps its
// earliest time and the larger of each count.
inline void noteCopy(std::vector<LogCopy>& copies, const LogCopy& copy) {
    auto it = std::find_if(copies.begin(), copies.end(), [&](const LogCopy& c) { return c.logId == copy.logId; });
    if (it == copies.end()) {
        copies.push_back(copy);
    } else {
        it->ts = std::min(it->ts, copy.ts);
        it->counts = maxCounts(it->counts, copy.counts);
    }
}

// A response's row as its copies see it: the log it names, its time and counts, and whether
// it notes its copies.
struct ResponseRow {
    std::int64_t logId = 0;
    double ts = 0;
    Counts counts{};
    bool notesCopies = false;

    bool operator==(const ResponseRow&) const = default;
};

// Merges log `copy.logId`'s copy into the response's row, as every way of storing one does.
// The row keeps its first copy's time and log and takes the larger of each count: the last
// copy holds the final output. Once a second log holds the response, the row notes each log's
// own copy, so that rewriting one of those logs leaves the response what the others hold:
// `note(copy)` is given the row's own copy first (when it noted none yet), then this one.
// Copies from one log merge where they are noted (noteCopy).
template <typename Note>
void mergeCopy(ResponseRow& row, const LogCopy& copy, Note&& note) {
    if (row.logId != copy.logId || row.notesCopies) {
        if (!row.notesCopies) note(LogCopy{row.logId, row.ts, row.counts});
        row.notesCopies = true;
        note(copy);
    }
    row.counts = maxCounts(row.counts, copy.counts);
}

// The reverse of mergeCopy, for a log read again from its start (rewritten): takes log
// `logId`'s copy out of a response's row and its noted `copies`. What the other logs hold
// stays: a row that named that log names the log of the earliest copy left, with its time;
// the counts are the largest left, and the row notes its copies while more than one is left.
// False when that log's copy was not noted (nothing changes) or the only one (the row goes
// with the log's rows).
inline bool dropCopy(ResponseRow& row, std::vector<LogCopy>& copies, std::int64_t logId) {
    const auto gone = std::remove_if(copies.begin(), copies.end(), [&](const LogCopy& c) { return c.logId == logId; });
    if (gone == copies.end()) return false;
    copies.erase(gone, copies.end());
    if (copies.empty()) return false;
    if (row.logId == logId) {
        const auto earliest =
            std::min_element(copies.begin(), copies.end(), [](const LogCopy& a, const LogCopy& b) { return a.ts < b.ts; });
        row.logId = earliest->logId;
        row.ts = earliest->ts;
    }
    row.counts = copies.front().counts;
    for (const LogCopy& c : copies) row.counts = maxCounts(row.counts, c.counts);
    row.notesCopies = copies.size() > 1;
    return true;
}

} // namespace brimwell
