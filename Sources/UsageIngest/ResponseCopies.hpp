#pragma once

// How the copies of one API response merge. Claude Code writes a line per content block of a
// response, all with the same ids: input and cache counts repeat and output grows to its final
// figure. And one response can sit in several logs (a resumed or forked session copies earlier
// turns into a new log).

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

// A copy of a response counts as much as the largest figures seen among its copies.
inline void mergeCounts(UsageEvent& into, const UsageEvent& copy) { setCounts(into, maxCounts(countsOf(into), countsOf(copy))); }

// One log's own copy of a shared response: its earliest time and largest counts.
struct Holder {
    std::int64_t file = 0; // the log, as its caller numbers logs
    double ts = 0;
    Counts counts{};
};

// Notes one log's copy among a response's holders: a log already there keeps its earliest
// time and the larger of each count.
inline void noteHolder(std::vector<Holder>& holders, const Holder& copy) {
    auto it = std::find_if(holders.begin(), holders.end(), [&](const Holder& h) { return h.file == copy.file; });
    if (it == holders.end()) {
        holders.push_back(copy);
    } else {
        it->ts = std::min(it->ts, copy.ts);
        it->counts = maxCounts(it->counts, copy.counts);
    }
}

// A response's row as its copies see it: the log it names, its time and counts, and whether
// it notes its holders.
struct ResponseRow {
    std::int64_t file = 0;
    double ts = 0;
    Counts counts{};
    bool notesHolders = false;
};

// Merges a copy held by log `copy.file` into the response's row, as every way of storing one
// does. The row keeps its first copy's time and log and takes the larger of each count: the
// last copy holds the final output. Once a second log holds the response, the row notes each
// holder's own copy, so that rewriting one of those logs leaves the response what the others
// hold: `note(holder)` is given the row's own copy first (when it noted none yet), then this
// copy. Copies from one log merge where the holders are noted (noteHolder).
template <typename Note>
void mergeCopy(ResponseRow& row, const Holder& copy, Note&& note) {
    if (row.file != copy.file || row.notesHolders) {
        if (!row.notesHolders) note(Holder{row.file, row.ts, row.counts});
        row.notesHolders = true;
        note(copy);
    }
    row.counts = maxCounts(row.counts, copy.counts);
}

// The reverse of mergeCopy, for a log read again from its start (rewritten): takes the copies
// log `file` held out of a response's row and its noted holders. What the other holders hold
// stays: a row that named that log names the earliest holder left, with its time; the counts
// are the largest left, and the row notes its holders while more than one is left. False when
// the log held no copy noted (nothing changes) or the only ones (the row goes with its rows).
inline bool dropHolder(ResponseRow& row, std::vector<Holder>& holders, std::int64_t file) {
    const auto gone = std::remove_if(holders.begin(), holders.end(), [&](const Holder& h) { return h.file == file; });
    if (gone == holders.end()) return false;
    holders.erase(gone, holders.end());
    if (holders.empty()) return false;
    if (row.file == file) {
        const auto earliest =
            std::min_element(holders.begin(), holders.end(), [](const Holder& a, const Holder& b) { return a.ts < b.ts; });
        row.file = earliest->file;
        row.ts = earliest->ts;
    }
    row.counts = holders.front().counts;
    for (const Holder& h : holders) row.counts = maxCounts(row.counts, h.counts);
    row.notesHolders = holders.size() > 1;
    return true;
}

} // namespace brimwell
