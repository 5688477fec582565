#include "UsageIngest/Compaction.hpp"

#include "UsageIngest/StoreRoom.hpp"

namespace brimwell {

bool Compaction::runIfPending(SQLiteDB& db) {
    if (!pending_) return false;
    // The compaction writes the rows in use twice: into a copy aside, then back through the
    // WAL. Only space is at stake: one that cannot run, or fails, leaves the database as it
    // was and is tried again when there is room.
    try {
        StoreRoom::run(db, StoreRoom::Step::compaction, 2 * StoreRoom::bytesInUse(db), [&] {
            db.exec("VACUUM;");
            db.exec("DELETE FROM meta WHERE key='compact_pending';");
        });
        StoreRoom::cutWalBack(db);
        pending_ = false;
        roomNotice_.reset();
        return true;
    } catch (const NoRoomError& error) {
        roomNotice_ = error.what();
    } catch (const SQLiteError&) {
        // Not a matter of room, so no later sync would fare better, and each try rewrites the
        // whole file: the flag stays stored for the next open to try again. Room is then no
        // longer what it waits for, so an earlier want of it is not said any more.
        pending_ = false;
        roomNotice_.reset();
    }
    return false;
}

} // namespace brimwell
