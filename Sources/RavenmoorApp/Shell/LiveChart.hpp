#pragma once

#include "Platform/Date.hpp"
#include "Platform/TimeZone.hpp"
#include "UsageModel/UsageSnapshot.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

namespace brimwell {

// The week chart of the user's own logs, for the --dump-chart-live picture: one ingest of
// Claude Code's logs into usage.db, exactly as a refresh pass of the running app would do
// it, then one snapshot. Unlike a pass it remembers no gauge reading, uses no demo gauge or
// held session cap and posts nothing. Needs nothing of the main thread, so it may run on
// any thread.
struct LiveChart {
    // Where the live chart reads from.
    struct Sources {
        std::filesystem::path database;               // usage.db; created with its folder when missing
        std::optional<std::filesystem::path> logRoot; // absent: .claude/projects in the home folder
        std::filesystem::path gaugeFile;              // gauge.json; missing or undecodable means no gauge

        // usage.db and gauge.json in the support folder, and Claude Code's own log folder.
        static Sources standard();
    };

    // The snapshot at the time `clock` gives once the database is up to date, computed
    // in `zone` with the app's weights. Absent when opening, bringing up to date or reading
    // the database fails; then one line "live dump failed: " + the error's text has been
    // written to `out`. Never throws except std::bad_alloc.
    static std::optional<UsageSnapshot> snapshot(const Sources& sources, const platform::TimeZone& zone,
                                                 const std::function<Date()>& clock, std::ostream& out);
};

} // namespace brimwell
