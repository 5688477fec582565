#include "RavenmoorApp/Widgets/DumpUI.hpp"

#include "RavenmoorApp/Logic/PreviewData.hpp"
#include "RavenmoorApp/Logic/Screenshots.hpp"
#include "RavenmoorApp/Shell/LiveChart.hpp"
#include "RavenmoorApp/Shell/UsageStore.hpp"
#include "RavenmoorApp/Widgets/PictureFile.hpp"

#include <QWidget>

#include <memory>

namespace brimwell {

namespace {

using Readiness = UsageStore::Readiness;
using Install = StatusLineInstaller::State;

// The stores the screenshots read, each over fixed data; none of them refreshes.
struct Stores {
    explicit Stores(Date now)
        : main(PreviewData::overPace(now), Install::installed, Readiness::ready, false),
          calm(Screenshots::comfortable(PreviewData::overPace(now)), Install::installed, Readiness::ready, false),
          noLogs(UsageSnapshot::warmingUp(now), Install::notInstalled, Readiness::noLogsFound, false),
          noUsage(UsageSnapshot::warmingUp(now), Install::notInstalled, Readiness::noUsageYet, false),
          sample(PreviewData::overPace(now), Install::notInstalled, Readiness::noLogsFound, true) {}

    UsageStore main;    // "A": the sample week, helper installed
    UsageStore calm;    // "B": its calm variant
    UsageStore noLogs;  // a fresh install without logs
    UsageStore noUsage; // a fresh install whose logs hold no usage yet
    UsageStore sample;  // a user without logs looking at the sample week
};

std::unique_ptr<QWidget> buildView(Screenshots::View, Appearance, Stores&) {
    return nullptr;
}

} // namespace

void DumpUI::render(const std::filesystem::path& folder, std::ostream& out) {
    PictureFile::makeFolder(folder);
    Stores stores(LiveChart::systemNow());
    for (const auto& row : Screenshots::rows) {
        const std::string file(row.file);
        const auto view = buildView(row.view, row.scheme, stores);
        const double white = Screenshots::backgroundWhite(row.scheme);
        const QImage image = view ? PictureFile::render(*view, QColor::fromRgbF(white, white, white)) : QImage();
        if (image.isNull()) {
            out << "no image for " << file << '\n' << std::flush;
            continue;
        }
        PictureFile::save(image, folder, file, out);
    }
}

} // namespace brimwell
