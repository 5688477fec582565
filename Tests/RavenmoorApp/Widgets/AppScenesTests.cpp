/*
 * Tests of AppScenes that build a real UsageStore over over-pace preview data, with a fixed clock,
 * scratch folders and a fake notifier, plus an AppearanceController, and show the scenes with no
 * bus. Each test drives the scenes by emitting the popover's or settings window's signals
 * directly, then checks the store, the defaults file, the notifier log or the widgets. The
 * broken-defaults fixture writes an unparsable defaults file before the shared SetUp builds the
 * store and scenes.
 */
#include "RavenmoorApp/Widgets/AppScenes.hpp"

#include "RavenmoorApp/Logic/PreviewData.hpp"
#include "RavenmoorApp/Shell/UsageStore.hpp"
#include "RavenmoorApp/Shell/UserDefaults.hpp"
#include "RavenmoorApp/Widgets/AppearanceController.hpp"
#include "Support/FakeNotifier.hpp"
#include "Support/ScratchFolder.hpp"

#include "WidgetTestSupport.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QLabel>

#include <gtest/gtest.h>

namespace brimwell {
namespace {

class AppScenesTest : public ::testing::Test {
protected:
    testing::ScratchFolder scratch;
    UserDefaults defaults{scratch / "config" / "defaults.json"};
    // Shared with every notifier the store makes, so a test can set a refusal or read the posted
    // banners after the store owns the notifier.
    std::shared_ptr<testing::FakeNotifierLog> notifications = std::make_shared<testing::FakeNotifierLog>();
    std::unique_ptr<UsageStore> store;
    std::unique_ptr<AppearanceController> appearance;
    std::unique_ptr<AppScenes> scenes;
    // Saved so TearDown can put back the palette that the appearance tests change for the whole
    // application.
    QPalette desktop = QApplication::palette();

    void SetUp() override {
        UsageStore::Options o;
        o.support = scratch / "support";
        o.logsRoot = scratch / "projects";
        o.settingsURL = scratch / "claude" / "settings.json";
        // The lambda holds its own copy of the shared log, so each notifier it builds records into
        // the same log.
        o.makeNotifier = [log = notifications] { return std::make_unique<testing::FakeNotifier>(log); };
        o.defaults = &defaults;
        o.clock = testing::fixedNow;
        store = std::make_unique<UsageStore>(PreviewData::overPace(testing::fixedNow(), testing::utcZone()),
                                             StatusLineInstaller::State::notInstalled, UsageStore::Readiness::ready,
                                             false, o);
        // The application instance must be a QApplication; the cast gives null for a bare
        // QCoreApplication.
        appearance = std::make_unique<AppearanceController>(*qobject_cast<QApplication*>(QCoreApplication::instance()),
                                                            defaults);
        // No bus: a developer's own panel must not pick up the tests' tray items.
        scenes = std::make_unique<AppScenes>(*store, defaults, *appearance,
                                             QDBusConnection(QStringLiteral("brimwell-no-bus")));
        appearance->start();
        scenes->show();
    }
    void TearDown() override {
        // The scenes go first, so none of their windows remain when the desktop palette is
        // restored.
        scenes.reset();
        QApplication::setPalette(desktop);
    }
};

// With the "brimwell-no-bus" connection there is no tray host, so the popover is shown as an
// ordinary window, not a Qt::Popup.
TEST_F(AppScenesTest, WithoutATrayHostThePopoverIsAWindow) {
    EXPECT_FALSE(scenes->hasTray());
    EXPECT_TRUE(scenes->popover().isVisible());
    EXPECT_FALSE(scenes->popover().windowFlags().testFlag(Qt::Popup));
    EXPECT_EQ(scenes->popover().body(), PopoverModel::Body::cards);
}

TEST_F(AppScenesTest, OneDashboardAndOneSettingsWindowRaisedAgain) {
    scenes->openDashboard();
    QWidget* dashboard = scenes->dashboard();
    ASSERT_NE(dashboard, nullptr);
    EXPECT_EQ(dashboard->windowTitle(), "Brimwell \u2014 Dashboard");
    EXPECT_EQ(dashboard->size(), QSize(720, 620));
    EXPECT_TRUE(dashboard->isVisible());
    // A changed size that survives the second openDashboard shows the same window was raised, not
    // rebuilt.
    dashboard->resize(800, 700); // the user's size is kept when it comes up again
    scenes->openDashboard();
    EXPECT_EQ(scenes->dashboard(), dashboard);
    EXPECT_EQ(dashboard->size(), QSize(800, 700));

    scenes->openSettings();
    scenes->openSettings();
    EXPECT_TRUE(scenes->settings().isVisible());
    // Counting top-level widgets by title shows that the repeated opens built no second dashboard.
    int dashboards = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowTitle() == dashboard->windowTitle()) ++dashboards;
    EXPECT_EQ(dashboards, 1);
}

TEST_F(AppScenesTest, PopoverActionsReachTheStore) {
    emit scenes->popover().sampleRequested();
    EXPECT_TRUE(store->isShowingSample());
    EXPECT_EQ(scenes->popover().chipText(), "SAMPLE");
    emit scenes->popover().exitSampleRequested();
    EXPECT_FALSE(store->isShowingSample());
    EXPECT_NE(scenes->popover().chipText(), "SAMPLE");
}

// A test banner the desktop turned down says why under the buttons until the next one is
// shown.
TEST_F(AppScenesTest, TheTestBannersFailureShowsInTheSettingsWindow) {
    QLabel* failure = scenes->settings().testFailureLabel();
    EXPECT_FALSE(failure->isVisibleTo(&scenes->settings()));
    // With a refusal set, FakeNotifier::post answers with this reason, which the label shows
    // followed by a full stop.
    notifications->refusal = "Notifications are turned off";
    emit scenes->settings().testNotificationRequested();
    ASSERT_EQ(notifications->posted.size(), 1u);
    EXPECT_TRUE(failure->isVisibleTo(&scenes->settings()));
    EXPECT_EQ(failure->text(), "The test notification was not shown: Notifications are turned off.");
    // The next banner is accepted, and that alone must hide the earlier failure.
    notifications->refusal.reset();
    emit scenes->settings().testNotificationRequested();
    EXPECT_FALSE(failure->isVisibleTo(&scenes->settings()));
}

TEST_F(AppScenesTest, AppearanceFollowsTheSettingsWindow) {
    emit scenes->settings().appearanceChosen(AppearancePreference::dark);
    EXPECT_EQ(defaults.string("appearancePreference"), "dark");
    EXPECT_EQ(scenes->popover().appearance(), Appearance::dark);
    EXPECT_EQ(scenes->settings().appearancePicker()->currentText(), "Dark");
    emit scenes->settings().appearanceChosen(AppearancePreference::light);
    EXPECT_EQ(scenes->popover().appearance(), Appearance::light);
    // A lightness above 128 on the window colour shows the light palette was applied to the
    // application.
    EXPECT_GT(QApplication::palette().color(QPalette::Window).lightness(), 128);

    emit scenes->settings().thresholdAlertsChosen(false);
    EXPECT_EQ(defaults.boolean("thresholdAlertsEnabled"), false);
    EXPECT_FALSE(scenes->settings().alertsToggle()->isChecked());
}

// A hand-edited settings file with one stray comma must not be replaced by the first
// toggle; the settings window says once where it went.
class AppScenesWithBrokenDefaultsTest : public AppScenesTest {
protected:
    // The trailing comma after the array makes the file invalid JSON.
    const std::string broken = "{\"appearancePreference\": \"dark\", \"keepMe\": [1, 2],}\n";
    void SetUp() override {
        testing::writeFile(defaults.file(), broken);
        AppScenesTest::SetUp();
    }
};

TEST_F(AppScenesWithBrokenDefaultsTest, TheFirstChangeSetsTheFileAsideAndTheSettingsWindowSaysSo) {
    QLabel* notice = scenes->settings().settingsNoticeLabel();
    EXPECT_FALSE(notice->isVisibleTo(&scenes->settings()));
    // Only a change may touch the file; building the store and scenes must leave it byte for byte.
    EXPECT_EQ(testing::readFile(defaults.file()), broken); // starting changed nothing

    // Two changes in a row, yet only one file is set aside below.
    emit scenes->settings().thresholdAlertsChosen(false);
    emit scenes->settings().appearanceChosen(AppearancePreference::light);
    EXPECT_TRUE(notice->isVisibleTo(&scenes->settings()));
    const std::string text = notice->text().toStdString();
    EXPECT_TRUE(text.starts_with("Brimwell could not read " + defaults.file().string() + " (not valid JSON). It was kept as defaults.json.unreadable-")) << text;

    // Every entry in the config folder other than the defaults file counts as set aside; exactly
    // one is expected, holding the broken text, and the notice must name it.
    std::vector<std::filesystem::path> aside;
    for (const auto& entry : std::filesystem::directory_iterator(defaults.file().parent_path()))
        if (entry.path() != defaults.file()) aside.push_back(entry.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(testing::readFile(aside[0]), broken);
    EXPECT_NE(text.find(aside[0].filename().string()), std::string::npos);

    // A fixed size keeps the kept image the same from run to run.
    scenes->settings().resize(460, 560);
    testing::keepImage(testing::renderWidget(scenes->settings()), "settings-defaults-set-aside");
}

} // namespace
} // namespace brimwell
