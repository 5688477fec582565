#pragma once

#include "UsageIngest/SQLiteDB.hpp"
#include "UsageModel/EventSeries.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace brimwell {

// Every stored event, oldest first (equal times in storage order), with each one's rowid.
struct LoadedEvents {
    EventSeries events;
    std::vector<std::int64_t> rowids; // with room for a quarter more, for later syncs' rows
};

// Reads every stored event through `db`. With many rows in a file database (`path`, empty for
// an in-memory one) the reading spreads over threads, each but the calling one on a read-only
// connection of its own. Another connection may commit meanwhile: a row those connections see
// numbered beyond the rows `db` sees makes the load read again through `db` alone; what else
// they saw of the later state may be in the list (the caller learns of the commit by the data
// version).
// Throws SQLiteError.
LoadedEvents loadEvents(SQLiteDB& db, const std::string& path);

} // namespace brimwell
