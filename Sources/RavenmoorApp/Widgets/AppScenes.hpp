#pragma once

#include <memory>

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include "RavenmoorApp/Logic/Appearance.hpp"
#include "RavenmoorApp/Widgets/NowView.hpp"
#include "RavenmoorApp/Widgets/SettingsView.hpp"

class QApplication;
class QSystemTrayIcon;

namespace brimwell {

class AppearanceController;
class UsageStore;
class UserDefaults;

// The app's windows on a Linux desktop: a tray item (StatusNotifierItem, or the XEmbed tray)
// whose icon is the live meter, redrawn on every new snapshot and never from the sample;
// activating it opens or closes the popover as a frameless popup near the pointer. Without
// a tray host the popover is a normal window shown at start, so the app works on any
// desktop. One dashboard window (the dashboard view) and one settings window, raised again
// rather than duplicated. Every window follows the appearance controller. Main thread only.
class AppScenes : public QObject {
    Q_OBJECT
public:
    AppScenes(UsageStore& store, UserDefaults& defaults, AppearanceController& appearance, QObject* parent = nullptr);
    ~AppScenes() override;

    // Puts the tray item up (or the popover window without a tray host).
    void show();

    // Opens the popover near the pointer, or closes it when it is open.
    void togglePopover();
    void openDashboard();
    void openSettings();

    NowView& popover() { return *popover_; }
    SettingsView& settings() { return *settings_; }
    QWidget* dashboard() const { return dashboard_; }
    bool hasTray() const { return tray_ != nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateTrayIcon();
    void applyAppearance(Appearance appearance);
    void placePopover();

    UsageStore& store_;
    UserDefaults& defaults_;
    AppearanceController& appearance_;
    QSystemTrayIcon* tray_ = nullptr;
    std::unique_ptr<NowView> popover_;
    std::unique_ptr<SettingsView> settings_;
    QPointer<QWidget> dashboard_;
    QElapsedTimer sincePopoverClosed_;
};

// What the popover shows of `store` now: its snapshot, sample, readiness, install state, last
// error and refreshing flag. For the scenes and the interface dumps.
PopoverState popoverStateOf(const UsageStore& store);

// What the settings window shows of `store` and of the user settings in `defaults`.
SettingsState settingsStateOf(const UsageStore& store, const UserDefaults& defaults);

// Runs the application's user interface on `app` until it is quit: builds the store, the
// appearance controller and the scenes, then the event loop. Returns the loop's exit code.
int runApplication(QApplication& app);

} // namespace brimwell
