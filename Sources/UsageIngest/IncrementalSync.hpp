#pragma once

#include "UsageIngest/RowNumbers.hpp"
#include "UsageIngest/ResponseCopies.hpp"
#include "UsageIngest/SQLiteDB.hpp"
#include "UsageModel/EventSeries.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace brimwell {

// A sync into a table that holds events: every sync but the first. Its new lines are few, so
// unlike a first sync it holds nothing back: each log comes read whole, the copies of a
// response within it merged (readLog), and its events go into the table one by one, a copy of
// a response stored already merging into that row (mergeCopy); a log read again from its start
// first takes its rows out, leaving each response that other logs also hold what those hold
// (dropCopy). While the store holds the
// event list in memory the sync notes the rows it added and raised, so that follow() makes
// the next list from the last one without reading the table back.
class IncrementalSync {
public:
    enum class ListInMemory { yes, no };

    // Prepares its statements inside the sync's transaction; `list`: whether to note what
    // follow() needs. Throws SQLiteError.
    IncrementalSync(SQLiteDB& db, RowNumbers& numbers, ListInMemory list);

    // Takes out the rows of log `logId` before it is read again from its first byte. A
    // response another log also holds keeps that log's copy instead. Throws SQLiteError.
    void dropLog(std::int64_t logId);
    // Stores one event of log `logId`, or merges it into the stored row of its response; a
    // row the table refuses is dropped. Each log's events come together, after its dropLog().
    // Throws SQLiteError.
    void add(const UsageEvent& event, std::optional<std::uint64_t> key, std::int64_t logId);

    // Nothing to ask for early: a key is looked up in the table's index, whose pages SQLite
    // reads when the lookup comes.
    void prefetch(std::uint64_t) const {}

    // True when rows went (a log read again, a copy taken out): the list must be read back.
    bool rowsWent() const { return rowsWent_; }
    // The list after the sync, from `events` (the list before it, its rowids beside it in
    // `rowids`, which follow in place): its rows put in their places in time order, the rows it
    // raised changed. Shares every chunk of `events` the sync left alone; `events` itself when
    // the sync changed nothing. Only once the sync is committed, and not when rowsWent(). Throws
    // std::bad_alloc, `rowids` then possibly half changed.
    EventList follow(const EventList& events, std::vector<std::int64_t>& rowids);

private:
    // A stored response row found by its key.
    struct StoredRow {
        std::int64_t rowid = 0;
        ResponseRow row;
        std::optional<std::string> column; // its copies column
    };
    // A row stored before this sync that a copy raised.
    struct Raised {
        std::int64_t rowid;
        Date ts;
        Counts counts;
    };
    struct Statements {
        std::unique_ptr<SQLiteStmt> eventDeletion, eventInsert, responseLookup, responseUpdate, copiesLookup;
    };

    std::optional<StoredRow> storedResponse(std::uint64_t key);
    void merge(StoredRow& stored, const UsageEvent& copy, std::int64_t logId);
    void updateResponse(std::int64_t rowid, const ResponseRow& row, const std::optional<std::string>& column);
    // `added` sorted, each put in its place: the list from the first one's place on.
    EventSeries withAdded(const EventSeries& events, std::vector<std::int64_t>& rowids);

    SQLiteDB& db_;
    RowNumbers& numbers_;
    Statements sql_;
    bool noting_ = false;
    bool rowsWent_ = false;
    std::int64_t maxRowidBefore_ = 0; // rows above it were added by this sync
    std::vector<std::pair<std::int64_t, UsageEvent>> added_; // by rowid
    std::unordered_map<std::int64_t, std::size_t> addedIndex_;
    std::vector<Raised> raised_;
};

} // namespace brimwell
