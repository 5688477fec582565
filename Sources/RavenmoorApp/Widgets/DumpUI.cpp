/*
 * Renders the app's UI screenshots over fixed data into PNG files. render builds one Stores from a
 * single clock read. For each row of Screenshots::rows, it builds that row's widget through
 * buildView in the row's scheme, paints it on a grey from Screenshots::backgroundWhite, and saves
 * it through PictureFile. Each builder returns a unique_ptr that owns a widget sized for capture.
 * The stores are shared by every row and outlive the loop. A row whose widget or image is missing
 * gets a "no image" line and no file.
 */
#include "RavenmoorApp/Widgets/DumpUI.hpp"

#include "Platform/Clock.hpp"
#include "RavenmoorApp/Logic/PreviewData.hpp"
#include "RavenmoorApp/Logic/Screenshots.hpp"
#include "RavenmoorApp/Shell/UsageStore.hpp"
#include "RavenmoorApp/Shell/UserDefaults.hpp"
#include "RavenmoorApp/Widgets/AppScenes.hpp"
#include "RavenmoorApp/Widgets/AppearanceController.hpp"
#include "RavenmoorApp/Widgets/DashboardPieces.hpp"
#include "RavenmoorApp/Widgets/DashboardView.hpp"
#include "RavenmoorApp/Widgets/NowView.hpp"
#include "RavenmoorApp/Widgets/PaceViews.hpp"
#include "RavenmoorApp/Widgets/PictureFile.hpp"
#include "RavenmoorApp/Widgets/SettingsView.hpp"

#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace brimwell {

namespace {

using Install = StatusLineInstaller::State;

// The stores the screenshots read, each over fixed data; none of them refreshes.
struct Stores {
    // All five stores are built from the same `now`, so every screenshot of one run shows the same
    // moment. The last constructor argument is true only for sample.
    explicit Stores(Date now)
        : main(PreviewData::overPace(now), Install::installed, UsageStore::Readiness::ready, false),
          calm(Screenshots::comfortable(PreviewData::overPace(now)), Install::installed,
               UsageStore::Readiness::ready, false),
          noLogs(UsageSnapshot::warmingUp(now), Install::notInstalled, UsageStore::Readiness::noLogsFound, false),
          noUsage(UsageSnapshot::warmingUp(now), Install::notInstalled, UsageStore::Readiness::noUsageYet, false),
          sample(PreviewData::overPace(now), Install::notInstalled, UsageStore::Readiness::noLogsFound, true) {}

    UsageStore main;    // "A": the sample week, helper installed
    UsageStore calm;    // "B": its calm variant
    UsageStore noLogs;  // a fresh install without logs
    UsageStore noUsage; // a fresh install whose logs hold no usage yet
    UsageStore sample;  // a user without logs looking at the sample week
};

std::unique_ptr<QWidget> popover(const UsageStore& store, Appearance a) {
    auto view = std::make_unique<NowView>();
    view->setAppearance(a, {});
    // The same state the running app hands its popover.
    view->setState(popoverStateOf(store));
    return view;
}

std::unique_ptr<QWidget> settings(const UsageStore& store, Appearance a) {
    auto view = std::make_unique<SettingsView>();
    view->setPalette(AppearanceController::palette(a));
    // The two preferences come from the process's user defaults and the notification settings
    // from the desktop, as in the running app.
    view->setState(settingsStateOf(store, UserDefaults::standard()));
    // A fixed 460 × 560 size gives the captured image the same size on every run, whatever the
    // view's own size hint.
    view->setFixedSize(460, 560);
    return view;
}

std::unique_ptr<QWidget> models(const UsageSnapshot& snapshot, Appearance a) {
    auto view = std::make_unique<ModelsTabView>();
    view->setModels(snapshot.models, a);
    view->setFixedSize(640, 300);
    return view;
}

std::unique_ptr<QWidget> history(const UsageSnapshot& snapshot, Appearance a) {
    auto view = std::make_unique<CalendarTabView>();
    // Days are placed in the time zone of the machine running the dump, so the history picture
    // follows that zone.
    view->setDays(snapshot.calendar, platform::TimeZone::current(), a);
    view->setFixedSize(640, 300);
    return view;
}

std::unique_ptr<QWidget> weekTab(const UsageStore& store, Appearance a) {
    auto view = std::make_unique<WeekBodyView>();
    view->setZone(platform::TimeZone::current());
    view->setAppearance(a);
    view->setWeek(store.shownSnapshot().weekSeries, store.isShowingSample());
    view->setFixedWidth(900);
    // Uses the height the view reports for a width of 900 when it gives one. heightForWidth
    // returns a value that is not positive when the widget has none (Qt's default is -1), and then
    // the size hint's height is used.
    view->setFixedHeight(view->heightForWidth(900) > 0 ? view->heightForWidth(900) : view->sizeHint().height());
    return view;
}

// Five windows half-way through, spending at the bar ratios: the readout, the overspend
// note and the rails of each, 320 points wide.
std::unique_ptr<QWidget> paceBars(Appearance a) {
    auto view = std::make_unique<QWidget>();
    // The layout is parented to view, and every entry added to it is reparented under view, so the
    // unique_ptr owns the whole tree of raw `new` widgets.
    auto* column = new QVBoxLayout(view.get());
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(18);
    for (const double ratio : Screenshots::barRatios) {
        // Time is always half-way, and tokens are the ratio times that half, so tokens over time
        // equals the ratio. For example, a ratio of 1.5 gives tokens 0.75 at time 0.5.
        const double tokens = ratio * 0.5;
        const double time = 0.5;
        auto* entry = new QWidget;
        entry->setFixedWidth(320);
        auto* parts = new QVBoxLayout(entry);
        parts->setContentsMargins(0, 0, 0, 0);
        parts->setSpacing(8);
        auto* readout = new PaceRatioView;
        readout->setReading(tokens, time, 27);
        readout->setAppearance(a);
        parts->addWidget(readout, 0, Qt::AlignLeft);
        auto* note = new PaceOverspendNoteView;
        note->setReading(tokens, time);
        note->setAppearance(a);
        parts->addWidget(note, 0, Qt::AlignLeft);
        auto* rails = new PaceRailsView;
        rails->setSpec({tokens, time, 12, 7, std::nullopt});
        rails->setAppearance(a);
        parts->addWidget(rails);
        column->addWidget(entry, 0, Qt::AlignLeft);
    }
    return view;
}

std::unique_ptr<QWidget> buildView(Screenshots::View view, Appearance a, Stores& stores) {
    using V = Screenshots::View;
    // Every enumerator has a case, so the nullptr after the switch is reached only for a value
    // outside the enum; render then reports that row as having no image.
    switch (view) {
    case V::now: return popover(stores.main, a);
    case V::models: return models(stores.main.snapshot(), a);
    case V::history: return history(stores.main.snapshot(), a);
    case V::settings: return settings(stores.main, a);
    case V::firstRunNoLogs: return popover(stores.noLogs, a);
    case V::firstRunNoUsage: return popover(stores.noUsage, a);
    case V::bars: return paceBars(a);
    case V::weekTab: return weekTab(stores.main, a);
    case V::weekTabCalm: return weekTab(stores.calm, a);
    case V::nowSample: return popover(stores.sample, a);
    }
    return nullptr;
}

} // namespace

void DumpUI::render(const std::filesystem::path& folder, std::ostream& out) {
    PictureFile::makeFolder(folder);
    // One clock read serves the whole run, shared through the stores.
    Stores stores(platform::systemNow());
    for (const auto& row : Screenshots::rows) {
        const std::string file(row.file);
        const auto view = buildView(row.view, row.scheme, stores);
        const double white = Screenshots::backgroundWhite(row.scheme);
        // A null view skips painting and gives a null image, which the check below reports like a
        // failed render. The background is a grey with the same value in each channel.
        const QImage image = view ? PictureFile::render(*view, QColor::fromRgbF(white, white, white)) : QImage();
        if (image.isNull()) {
            out << "no image for " << file << '\n' << std::flush;
            continue;
        }
        PictureFile::save(image, folder, file, out);
    }
}

} // namespace brimwell
