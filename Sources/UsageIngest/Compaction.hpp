#pragma once

// The compaction an upgrade leaves to do. Moving the events of an earlier layout frees the old
// rows' pages but leaves them in the file; VACUUM then writes the file anew without them, which
// takes twice the pages in use on the disk (StoreRoom). The file flags it in its meta table
// until it is done, so one cut short is done at a later open.

#include "UsageIngest/SQLiteDB.hpp"

#include <optional>
#include <string>

namespace brimwell {

class Compaction {
public:
    // `pending`: the file flags a compaction still to do.
    explicit Compaction(bool pending = false) : pending_(pending) {}

    // Shrinks the file when that is still to do and there is room for it. True when it ran:
    // the file was written anew, so what is held of it in memory is to be read again. Without
    // room it waits, said by roomNotice(), for a later call; one that failed for another reason
    // waits for the next open (the flag stays in the file). Throws what is neither SQLite's
    // failure nor one for want of room.
    bool runIfPending(SQLiteDB& db);
    // "Shrinking usage.db after its upgrade needs 80 MB free on /home (35 MB free now)" while
    // it waits for room; absent otherwise.
    const std::optional<std::string>& roomNotice() const { return roomNotice_; }

private:
    bool pending_;
    std::optional<std::string> roomNotice_;
};

} // namespace brimwell
