#pragma once

#include <memory>

#include <optional>

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>

#include "RavenmoorApp/Logic/Appearance.hpp"
#include "RavenmoorApp/Shell/SingleInstance.hpp"
#include "RavenmoorApp/Widgets/NowView.hpp"
#include "RavenmoorApp/Widgets/SettingsView.hpp"
#include "RavenmoorApp/Widgets/TrayItem.hpp"

class QApplication;

namespace brimwell {

class AppearanceController;
class UsageStore;
class UserDefaults;

// The app's windows on a Linux desktop: a tray item whose picture is the live meter (a wide
// StatusNotifierItem picture, or a square on the old X11 tray), redrawn from new snapshots
// and never from the sample; activating it opens or closes the popover as a frameless popup
// where the panel was clicked. Without a panel the popover is a normal window shown at
// start, so the app works on any desktop; a panel that comes later takes the item up, and
// one that goes away for good brings the window back. One dashboard window and one settings
// window, raised again rather than duplicated. Every window follows the appearance
// controller. Main thread only.
class AppScenes : public QObject {
    Q_OBJECT
public:
    // The scenes over `store`; the tray item is offered to panels on `bus`.
    AppScenes(UsageStore& store, UserDefaults& defaults, AppearanceController& appearance,
              const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~AppScenes() override;

    // Offers the tray item to the panel; without one the popover window comes up.
    void show();

    // Opens the popover at `at` (a point on the screen; the pointer when absent), or closes
    // it when it is open.
    void togglePopover(std::optional<QPoint> at = std::nullopt);
    void openDashboard();
    void openSettings();
    // Another start of the app handed over to this one: the popover opens (staying open
    // when it is) under the tray item's last click, or, without a tray, the popover window
    // comes to the front. Says which.
    SingleInstance::Shown showForAnotherStart();

    NowView& popover() { return *popover_; }
    SettingsView& settings() { return *settings_; }
    QWidget* dashboard() const { return dashboard_; }
    bool hasTray() const;
    const TrayItem& trayItem() const { return *tray_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTrayHost(TrayItem::Host host);
    void showPopoverWindow();
    void applyAppearance(Appearance appearance);
    void placePopover(QPoint near);
    void openPopup(std::optional<QPoint> at);

    UsageStore& store_;
    UserDefaults& defaults_;
    AppearanceController& appearance_;
    std::unique_ptr<TrayItem> tray_;
    bool hadTray_ = false;
    std::unique_ptr<NowView> popover_;
    std::unique_ptr<SettingsView> settings_;
    QPointer<QWidget> dashboard_;
    QElapsedTimer sincePopoverClosed_;
    std::optional<QPoint> lastTrayClick_;
};

// What the popover shows of `store` now: its snapshot, sample, readiness, install state, last
// error and refreshing flag. For the scenes and the interface dumps.
PopoverState popoverStateOf(const UsageStore& store);

// What the settings window shows of `store` and of the user settings in `defaults`.
SettingsState settingsStateOf(const UsageStore& store, const UserDefaults& defaults);

// Runs the application's user interface on `app` until it is quit: builds the store, the
// appearance controller and the scenes, then the event loop. Returns the loop's exit code.
// When the app already runs for this home folder on the session bus, it shows itself there
// instead, this start prints one line saying so and returns 0 (1, with the reason on
// standard error, when the running app did not answer).
int runApplication(QApplication& app);

} // namespace brimwell
