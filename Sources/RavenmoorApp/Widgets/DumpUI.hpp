#pragma once

#include <filesystem>
#include <ostream>

namespace brimwell {

// The UI screenshots of the developer options: the popover, the dashboard's tabs, the
// settings window and the pace bars over fixed data (the sample week at the moment of the
// run, its calm variant, a fresh install), written as PNG files at two pixels per point.
struct DumpUI {
    DumpUI() = delete;

    // The thirteen screenshots into `folder` (created with its parents), in the order of
    // Screenshots::rows, one line on `out` each. Main thread; throws nothing of its own.
    static void render(const std::filesystem::path& folder, std::ostream& out);
};

} // namespace brimwell
