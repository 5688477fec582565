#pragma once

#include "UsageIngest/RowNumbers.hpp"
#include "UsageIngest/KeyIndex.hpp"
#include "UsageIngest/ResponseCopies.hpp"
#include "UsageIngest/SQLiteDB.hpp"
#include "UsageModel/EventSeries.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brimwell {

// A sync into an empty table (the first one). Storing a long history takes far longer than
// reading it, so a first sync stores nothing while it reads: it holds every log's events in
// memory in the order read, merges the copies of a response there as a stored row would take
// them, and once every log is read puts the events in time order (equal times in the order
// read), hands them over and stores them in that order, each row numbered by its place. The
// caller can show them while the rows go in, the list needs no reading back, and the rowids
// are the places.
class FirstSync {
public:
    // Readies the connection inside the sync's transaction: the time, file and unique indexes
    // go while the rows go in (buildIndexes() puts them back), with a small page cache and no
    // automatic checkpoint. The caller puts the cache and the checkpoints back once the
    // transaction has ended. Throws SQLiteError.
    explicit FirstSync(SQLiteDB& db);

    // Each line's key lands on a random slot of a table of millions: asking for the slots of
    // the lines a few ahead lets those reads overlap instead of queueing.
    void prefetch(std::uint64_t key) const { byKey_.prefetch(key); }
    // Nothing to take out before a log is read again: the table holds no rows yet, and each
    // log is read once a sync.
    void dropLog(std::int64_t) {}
    // Holds one log's event until every log is read; a copy of a response held already merges
    // into it. Each log's events come together (a sync reads each log once).
    void add(const UsageEvent& event, std::optional<std::uint64_t> key, std::int64_t logId);
    // Puts the events in time order, hands them to `handOver` and stores them, each row numbered
    // by its place in that order; what it held for them is let go. Throws SQLiteError.
    EventList store(SQLiteDB& db, RowNumbers& numbers, const std::function<void(const EventList&)>& handOver);

    // Builds the indexes a first sync leaves out, from its rows, in one sort each. The rows
    // went in in time order, so the time index's sort finds them sorted. Throws SQLiteError.
    static void buildIndexes(SQLiteDB& db);

private:
    struct Row {
        std::uint32_t logPlace : 30; // its log's place in `logIds_`
        std::uint32_t keyed : 1;
        std::uint32_t notesCopies : 1; // more than one log holds it: their copies are in `copies_`
    };
    // One log's own copy of a response more than one log holds.
    struct HeldCopy {
        std::uint32_t place; // the event's place among the held ones
        std::uint32_t logPlace; // its log's place in `logIds_`
        double ts;
        Counts counts;
    };
    // An event's place as read, by its time. The sort moves these 12 bytes, not events; each
    // event moves once after.
    struct __attribute__((packed)) Entry {
        double ts;
        std::uint32_t place;
    };
    // The places read in time order, equal times in the order read: the order the list is read
    // back in, and the rows' numbers.
    std::vector<Entry> timeOrder();
    // The copies follow their events to their places in time order.
    void moveCopies(const std::vector<Entry>& order);
    // Moves each event (with what is beside it) to its place in time order.
    void putInPlace(const std::vector<Entry>& order);
    void insertRows(SQLiteDB& db, RowNumbers& numbers, const EventSeries& events);
    // Binds the row at `place` to the parameters from `first` on; the copies column from
    // `nextCopy` on, encoded into `copies`, which must outlive the step.
    int bindRow(sqlite3_stmt* s, int first, RowNumbers& numbers, const UsageEvent& e, std::size_t place,
                std::size_t& nextCopy, std::string& copies);

    EventSeries::Builder events_;
    std::vector<Row> rows_;             // beside each event
    std::vector<std::uint64_t> keys_;   // beside each event; 0 where it has none
    std::vector<std::int64_t> logIds_;  // the logs with events, in the order read
    // The copies of the events more than one log holds, each event's in the order noted.
    // Resumed sessions copy whole conversations into a new log, so in a long history these may
    // be a large share of the events: a flat list costs a fraction of a table of lists.
    std::vector<HeldCopy> copies_;
    KeyIndex byKey_;
    std::vector<LogCopy> rowCopies_; // one row's while it is bound
};

} // namespace brimwell
