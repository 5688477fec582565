/*
 * Renders week-chart pictures to PNG files, one light and one dark per snapshot. The folder-wide
 * render walks ChartScenarios::all() and builds each scenario's snapshot against one reference
 * time and the current time zone. It then hands the snapshot to the per-snapshot render, which
 * draws a WeekPictureView through PictureFile and saves it. renderLive gets its snapshot from a
 * source the caller passes in, then takes the same per-snapshot path under the name "live". Each
 * outcome is written as a line to the given stream.
 */
#include "RavenmoorApp/Widgets/DumpChart.hpp"

#include "Platform/Clock.hpp"
#include "RavenmoorApp/Logic/ChartScenarios.hpp"
#include "RavenmoorApp/Logic/WeekPicture.hpp"
#include "RavenmoorApp/Shell/LiveChart.hpp"
#include "RavenmoorApp/Widgets/PictureFile.hpp"
#include "RavenmoorApp/Widgets/WeekPictureView.hpp"

#include <new>

namespace brimwell {

Date DumpChart::now() {
    // A function-local static is initialised on the first call only, so later calls return the
    // same Date even as the clock moves on.
    static const Date reference = platform::systemNow();
    return reference;
}

void DumpChart::render(const std::filesystem::path& folder, std::ostream& out) {
    PictureFile::makeFolder(folder);
    const auto zone = platform::TimeZone::current();
    for (const auto& scenario : ChartScenarios::all()) {
        render(ChartScenarios::snapshot(scenario, now(), zone), scenario.name, folder, out);
    }
}

void DumpChart::render(const UsageSnapshot& snapshot, const std::string& name, const std::filesystem::path& folder,
                       std::ostream& out) {
    PictureFile::makeFolder(folder);
    // A snapshot without a week series gives one line and no files; neither scheme is attempted.
    if (!snapshot.weekSeries) {
        out << "no weekSeries for " << name << '\n' << std::flush;
        return;
    }
    for (const Appearance scheme : {Appearance::light, Appearance::dark}) {
        const std::string label = scheme == Appearance::light ? "light" : "dark";
        const std::string file = WeekPicture::fileName(name, label);
        WeekPictureView view(*snapshot.weekSeries, name, scheme);
        const QImage image = PictureFile::render(view, view.background());
        // A null image means PictureFile could not draw this scheme; that is reported, and the
        // other scheme is still tried.
        if (image.isNull()) {
            out << "no image for " << name << "-" << label << " (needs a GUI session)\n" << std::flush;
            continue;
        }
        PictureFile::save(image, folder, file, out);
    }
}

std::optional<UsageSnapshot> DumpChart::liveSnapshot(std::ostream& out) {
    return LiveChart::snapshot(LiveChart::Sources::standard(), platform::TimeZone::current(), platform::systemNow,
                               out);
}

void DumpChart::renderLive(const std::filesystem::path& folder, std::ostream& out, const LiveSource& live) {
    std::optional<UsageSnapshot> snapshot;
    try {
        snapshot = live(out);
    } catch (const std::bad_alloc&) {
        // A history too long for the memory there is: the pictures are not drawn, and the
        // lines say so as a picture that could not be written says it.
        for (const char* scheme : {"light", "dark"})
            out << "could not write " << WeekPicture::fileName("live", scheme) << ": out of memory\n" << std::flush;
        return;
    }
    // An absent snapshot writes nothing more here, so a source that returns nothing gives no
    // picture lines.
    if (snapshot) render(*snapshot, "live", folder, out);
}

} // namespace brimwell
