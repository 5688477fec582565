#pragma once

#include "Platform/Date.hpp"
#include "UsageModel/UsageSnapshot.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace brimwell {

// The week-chart pictures of the developer options: the dashboard's week (headline, stat
// tiles, what-if panel, chart, legend) rendered to PNG files, light and dark, without the
// application's user interface. Every outcome is one line on `out`; nothing throws.
struct DumpChart {
    DumpChart() = delete;

    // The reference time of the built-in weeks: the clock read once, at the first call,
    // and kept for the life of the process, so one run's four weeks share one now.
    static Date now();

    // The four built-in weeks into `folder` (created with its parents): week-over-light.png,
    // week-over-dark.png, then track, under and nogauge. Main thread.
    static void render(const std::filesystem::path& folder, std::ostream& out);

    // One snapshot's week as week-<name>-light.png and week-<name>-dark.png in `folder`
    // (created with its parents); "no weekSeries for <name>" and no file when the snapshot
    // has no week. Main thread.
    static void render(const UsageSnapshot& snapshot, const std::string& name, const std::filesystem::path& folder,
                       std::ostream& out);

    // The snapshot of the user's own logs and gauge.json after one ingest into usage.db;
    // absent, after a "live dump failed: " line, when the database fails. Needs nothing of
    // the main thread; any thread. Throws std::bad_alloc.
    static std::optional<UsageSnapshot> liveSnapshot(std::ostream& out);

    // The live week: the snapshot `live` gives (liveSnapshot() in the app), then its pictures
    // as render() draws them under the name "live". Run out of memory on the way to the
    // snapshot, it says so for each picture: "could not write week-live-light.png: out of
    // memory". Main thread; throws nothing of its own.
    using LiveSource = std::function<std::optional<UsageSnapshot>(std::ostream& out)>;
    static void renderLive(const std::filesystem::path& folder, std::ostream& out, const LiveSource& live = liveSnapshot);
};

} // namespace brimwell
