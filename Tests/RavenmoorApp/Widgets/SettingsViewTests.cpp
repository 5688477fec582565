/*
 * Tests for the settings view and the appearance controller. SettingsView is driven only through
 * setState, with an install state, an optional error, a notification authorization, the alert
 * toggle and an appearance choice. The tests read back its badges, buttons, captions and label
 * colours, and spy on its signals to check that user clicks emit requests while state updates do
 * not. The rendering and contrast tests apply AppearanceController's dark and light palettes to
 * the view. The last test runs the controller against a UserDefaults file in a scratch folder and
 * watches QApplication's palette follow each stored change.
 */
#include "RavenmoorApp/Widgets/SettingsView.hpp"

#include "RavenmoorApp/Logic/Contrast.hpp"
#include "RavenmoorApp/Paint/Palette.hpp"

#include "RavenmoorApp/Shell/UserDefaults.hpp"
#include "RavenmoorApp/Widgets/AppearanceController.hpp"
#include "Support/ScratchFolder.hpp"

#include "WidgetTestSupport.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace brimwell {
namespace {

using State = StatusLineInstaller::State;
using Auth = NotificationAuthorization;

TEST(SettingsView, HelperRowFollowsTheInstallState) {
    SettingsView view;
    // Each install state fixes the status badge, the helper button's label and caption, and
    // whether that button is the prominent accent-filled one; only the not-installed state is.
    struct Case {
        State state;
        const char* badge;
        const char* button;
        const char* caption;
        bool prominent; // filled in the accent colour
    } cases[] = {
        {State::notInstalled, "Not installed", "Install helper", "", true},
        {State::installed, "Installed", "Remove helper", "Run a Claude Code session to refresh the gauge.", false},
        {State::conflict, "Needs attention", "Reinstall helper", "Your statusLine changed outside the app.", false},
    };
    for (const auto& c : cases) {
        view.setState({c.state, std::nullopt, Auth::notDetermined, true, AppearancePreference::system});
        EXPECT_EQ(view.statusBadgeText(), c.badge);
        EXPECT_EQ(view.helperButton()->text(), c.button);
        EXPECT_EQ(view.helperCaptionText(), c.caption);
        // The prominent button is filled with the palette's Highlight colour and its text takes
        // Palette::onFill of that colour; the other states must match neither.
        const QColor fill = view.helperButton()->palette().color(QPalette::Button);
        EXPECT_EQ(fill == view.palette().color(QPalette::Highlight), c.prominent) << c.button;
        // Its text in the colour that reads on the fill, not the palette's white.
        EXPECT_EQ(view.helperButton()->palette().color(QPalette::ButtonText) ==
                      Palette::onFill(view.palette().color(QPalette::Highlight)),
                  c.prominent)
            << c.button;
    }
    // The same button installs or removes by the state it shows.
    QSignalSpy install(&view, &SettingsView::installRequested);
    QSignalSpy remove(&view, &SettingsView::uninstallRequested);
    // notInstalled and conflict show Install or Reinstall and request an install, while installed
    // shows Remove, so two installs and one removal are expected.
    for (State s : {State::notInstalled, State::conflict, State::installed}) {
        view.setState({s, std::nullopt, Auth::notDetermined, true, AppearancePreference::system});
        QTest::mouseClick(view.helperButton(), Qt::LeftButton);
    }
    EXPECT_EQ(install.count(), 2);
    EXPECT_EQ(remove.count(), 1);
}

TEST(SettingsView, PermissionRowAndErrors) {
    SettingsView view;
    // The Test button is enabled only for provisional or authorized, and Open Settings appears
    // only for denied or noService; ephemeral reads as not yet granted.
    struct Case {
        Auth auth;
        const char* badge;
        bool testEnabled;
        bool openShown;
    } cases[] = {
        {Auth::notDetermined, "Not yet granted", false, false},
        {Auth::denied, "Blocked in the desktop's settings", false, true},
        {Auth::noService, "No notification service is running", false, true},
        {Auth::provisional, "Allowed", true, false},
        {Auth::authorized, "Allowed", true, false},
        {Auth::ephemeral, "Not yet granted", false, false},
    };
    for (const auto& c : cases) {
        view.setState({State::notInstalled, std::nullopt, c.auth, true, AppearancePreference::system});
        EXPECT_EQ(view.permissionBadgeText(), c.badge);
        EXPECT_EQ(view.testButton()->isEnabled(), c.testEnabled);
        EXPECT_EQ(view.openSettingsButton()->isVisibleTo(&view), c.openShown);
    }
    // The error is shown beside the install state, not in place of it, so the badge still says
    // Installed.
    view.setState({State::installed, "Install failed: <settings.json> is not JSON", Auth::authorized, true,
                   AppearancePreference::system});
    EXPECT_TRUE(view.errorLabel()->isVisibleTo(&view));
    // Plain-text format shows the angle brackets in the message literally instead of reading them
    // as rich-text markup.
    EXPECT_EQ(view.errorLabel()->textFormat(), Qt::PlainText);
    EXPECT_EQ(view.errorLabel()->text(), "Install failed: <settings.json> is not JSON");
    EXPECT_EQ(view.statusBadgeText(), "Installed");
}

TEST(SettingsView, NotificationSettingsOpenOnlyWhereTheDesktopHasThem) {
    SettingsView view;
    QSignalSpy open(&view, &SettingsView::openNotificationSettingsRequested);
    SettingsState state{State::notInstalled, std::nullopt, Auth::denied, true, AppearancePreference::system};
    // The lambda answers every program lookup with false, so the KDE panel is named but its
    // program counts as missing.
    state.notificationSettings = NotificationSettingsPanel::forDesktop("KDE", [](const std::string&) { return false; });
    view.setState(state);
    EXPECT_EQ(view.openSettingsButton()->text(), "Open Notification Settings");
    EXPECT_TRUE(view.openSettingsButton()->isVisibleTo(&view));
    // The button stays visible but disabled, with a tooltip naming the missing program, and a
    // click on it emits nothing.
    EXPECT_FALSE(view.openSettingsButton()->isEnabled());
    EXPECT_EQ(view.openSettingsButton()->toolTip(),
              "KDE Plasma's notification settings open with systemsettings, which is not installed.");
    QTest::mouseClick(view.openSettingsButton(), Qt::LeftButton);
    EXPECT_EQ(open.count(), 0);

    // Now every lookup succeeds, so the button is enabled, its tooltip is empty and a click emits
    // one request.
    state.notificationSettings = NotificationSettingsPanel::forDesktop("KDE", [](const std::string&) { return true; });
    view.setState(state);
    EXPECT_TRUE(view.openSettingsButton()->isEnabled());
    EXPECT_EQ(view.openSettingsButton()->toolTip(), "");
    QTest::mouseClick(view.openSettingsButton(), Qt::LeftButton);
    EXPECT_EQ(open.count(), 1);
}

TEST(SettingsView, ControlsReportTheUsersChoicesOnly) {
    SettingsView view;
    QSignalSpy alerts(&view, &SettingsView::thresholdAlertsChosen);
    QSignalSpy looks(&view, &SettingsView::appearanceChosen);
    // Setting the state programmatically reports nothing.
    view.setState({State::notInstalled, std::nullopt, Auth::notDetermined, false, AppearancePreference::dark});
    EXPECT_FALSE(view.alertsToggle()->isChecked());
    EXPECT_EQ(view.appearancePicker()->currentText(), "Dark");
    EXPECT_EQ(alerts.count(), 0);
    EXPECT_EQ(looks.count(), 0);

    // The toggle starts unchecked from the state, so two clicks report true and then false.
    view.alertsToggle()->click();
    view.alertsToggle()->click();
    ASSERT_EQ(alerts.count(), 2);
    EXPECT_TRUE(alerts.at(0).at(0).toBool());
    EXPECT_FALSE(alerts.at(1).at(0).toBool());

    QStringList items;
    for (int i = 0; i < view.appearancePicker()->count(); ++i) items << view.appearancePicker()->itemText(i);
    EXPECT_EQ(items, (QStringList{"Match system", "Light", "Dark"}));
    // QComboBox emits activated for a user's pick, unlike currentIndexChanged, so emitting it for
    // index 0 acts as choosing Match system.
    emit view.appearancePicker()->activated(0);
    ASSERT_EQ(looks.count(), 1);
    EXPECT_EQ(looks.at(0).at(0).value<AppearancePreference>(), AppearancePreference::system);
}

TEST(SettingsView, RendersInBothAppearances) {
    // A conflict with an error and denied notifications shows the warning badge, the error label
    // and the Open Settings row together.
    SettingsView view;
    view.setState({State::conflict, "Uninstall failed: permission denied", Auth::denied, true,
                   AppearancePreference::dark});
    for (auto appearance : {Appearance::dark, Appearance::light}) {
        view.setPalette(AppearanceController::palette(appearance));
        const QImage image = testing::renderWidget(view);
        testing::keepImage(image, appearance == Appearance::dark ? "settings-dark" : "settings-light");
        // In both schemes the view renders at 460 × 560, and its corner pixel must match the
        // scheme's Window colour to within 3.
        EXPECT_EQ(image.size(), QSize(460, 560));
        const QColor window = AppearanceController::palette(appearance).color(QPalette::Window);
        EXPECT_TRUE(testing::colorNear(image.pixelColor(2, 2), window, 3));
        // Some pixel of the orange warning mark of "Needs attention" is drawn.
        bool orange = false;
        for (int y = 0; y < 200 && !orange; ++y)
            for (int x = 0; x < 460 && !orange; ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as the warning orange when red is above 180, green is between 70
                // and 175 and blue is below 60; only the top 200 rows are searched.
                orange = c.red() > 180 && c.green() > 70 && c.green() < 175 && c.blue() < 60;
            }
        EXPECT_TRUE(orange);
    }
}

// The badges, captions and explanations on the window's ground: the desktop's green, orange
// and red and the secondary grey each read at 4.5:1 in both schemes.
TEST(SettingsView, EveryLabelReadsOnTheWindow) {
    SettingsView view;
    int checked = 0;
    const auto rgb = [](const QColor& c) {
        return Contrast::Rgb{double(c.red()), double(c.green()), double(c.blue())};
    };
    // Setting a test-notification failure makes that message's label visible, so it is checked
    // too.
    view.setTestNotificationFailure("The test notification was not shown: no notification service is running.");
    for (auto appearance : {Appearance::dark, Appearance::light}) {
        view.setPalette(AppearanceController::palette(appearance));
        const Contrast::Rgb window = rgb(view.palette().color(QPalette::Window));
        // 3 install states by 4 authorizations in each of 2 schemes give the 24 states counted
        // below.
        for (State state : {State::notInstalled, State::installed, State::conflict})
            for (Auth auth : {Auth::notDetermined, Auth::denied, Auth::authorized, Auth::noService}) {
                view.setState({state, "Install failed: no space left", auth, true, AppearancePreference::system});
                for (const QLabel* label : view.findChildren<QLabel*>()) {
                    if (!label->isVisibleTo(&view) || label->text().isEmpty()) continue;
                    ++checked;
                    const QColor text = label->palette().color(QPalette::WindowText);
                    // A translucent text colour is first blended by its alpha over the window
                    // colour, and the ratio is then taken against the window itself.
                    const double ratio = Contrast::ratio(Contrast::over(rgb(text), text.alphaF(), window), window);
                    EXPECT_GE(ratio, Contrast::minimumForText)
                        << (appearance == Appearance::dark ? "dark: " : "light: ") << label->text().toStdString();
                }
            }
    }
    EXPECT_GT(checked, 100); // the badges, captions and explanations of 24 states were all there
}

TEST(AppearanceController, FollowsTheStoredChoiceOnEveryChange) {
    testing::ScratchFolder scratch;
    UserDefaults defaults(scratch / "defaults.json");
    // The controller changes QApplication's palette, which applies to the whole process, so it
    // needs the running application.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    // Keeps the desktop palette from before the controller starts, to compare against "system" and
    // to restore at the end.
    const QPalette desktop = QApplication::palette();
    AppearanceController controller(*app, defaults);
    QSignalSpy changes(&controller, &AppearanceController::appearanceChanged);
    controller.start();
    // Under the system preference the controller follows the desktop, where a window lightness
    // below 128 counts as dark.
    const bool desktopDark = desktop.color(QPalette::Window).lightness() < 128;
    EXPECT_EQ(controller.appearance(), desktopDark ? Appearance::dark : Appearance::light);

    // Storing a value applies it at once, and the application palette turns dark within the same
    // call.
    defaults.setValue("appearancePreference", std::string("dark"));
    EXPECT_EQ(controller.appearance(), Appearance::dark);
    EXPECT_LT(QApplication::palette().color(QPalette::Window).lightness(), 128);
    const int afterDark = changes.count();
    defaults.setValue("thresholdAlertsEnabled", false); // re-applied, nothing changes
    EXPECT_EQ(changes.count(), afterDark);
    defaults.setValue("appearancePreference", std::string("light"));
    EXPECT_EQ(controller.appearance(), Appearance::light);
    // An unknown text is "system": the desktop's own palette comes back.
    defaults.setValue("appearancePreference", std::string("Dark"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), desktop.color(QPalette::Window));
    // Restores the global palette so that later tests in the process see the desktop's colours.
    QApplication::setPalette(desktop);
}

} // namespace
} // namespace brimwell
