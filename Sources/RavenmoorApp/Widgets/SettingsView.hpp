#pragma once

#include <optional>
#include <string>

#include <QWidget>

#include "RavenmoorApp/Logic/AppearancePreference.hpp"
#include "RavenmoorApp/Logic/NotificationSettingsPanel.hpp"
#include "RavenmoorApp/Shell/Notifier.hpp"
#include "UsageGauge/StatusLineInstaller.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace brimwell {

class PaintedView;

// What the settings window shows, as plain values the scenes copy from the store and the
// user defaults.
struct SettingsState {
    StatusLineInstaller::State installState = StatusLineInstaller::State::notInstalled;
    std::optional<std::string> lastError;
    NotificationAuthorization authorization = NotificationAuthorization::notDetermined;
    bool thresholdAlerts = true;
    AppearancePreference appearance = AppearancePreference::system;
    // Where the desktop's notification settings open; without a command the button that
    // would open them is disabled and its tool tip says why.
    NotificationSettingsPanel notificationSettings{};

    bool operator==(const SettingsState&) const = default;
};

// The settings window's content: the status-line helper (install, remove, reinstall), the
// appearance choice, the threshold alerts with the notification permission and a test
// banner, and the advanced gauge that is not available yet. Standard controls in the
// desktop's palette; it decides only what to show: every action leaves as a signal, and
// setState() updates the controls in place (focus and the open picker survive). 460 x 560.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(QWidget* parent = nullptr);
    // Shows `state`; setting it reports nothing back through the signals.
    void setState(const SettingsState& state);
    // Shows what the user settings file has to say (set aside, not saved) at the bottom of
    // the window; none hides it.
    void setSettingsNotice(const std::optional<std::string>& notice);
    // Shows why the last test banner did not reach the screen under the notification
    // buttons; none hides it.
    void setTestNotificationFailure(const std::optional<std::string>& failure);

    // For tests and the app test.
    QPushButton* helperButton() const { return helperButton_; }
    QPushButton* testButton() const { return testButton_; }
    QPushButton* openSettingsButton() const { return openSettings_; }
    QComboBox* appearancePicker() const { return appearance_; }
    QCheckBox* alertsToggle() const { return alerts_; }
    QString statusBadgeText() const;
    QString permissionBadgeText() const;
    QString helperCaptionText() const;
    QLabel* errorLabel() const { return error_; }
    QLabel* settingsNoticeLabel() const { return settingsNotice_; }
    QLabel* testFailureLabel() const { return testFailure_; }

    // The badge texts and the helper button's text for a state, as shown.
    static QString statusText(StatusLineInstaller::State state);
    static QString permissionText(NotificationAuthorization authorization);
    static QString helperButtonText(StatusLineInstaller::State state);

signals:
    void installRequested();
    void uninstallRequested();
    void thresholdAlertsChosen(bool enabled);
    void appearanceChosen(AppearancePreference preference);
    void testNotificationRequested();
    void openNotificationSettingsRequested();
    // The content appeared on screen: the permission should be read again.
    void appeared();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyColors();

    SettingsState state_;
    PaintedView* statusIcon_;
    QLabel* statusLabel_;
    QPushButton* helperButton_;
    QLabel* helperCaption_;
    QLabel* error_;
    QComboBox* appearance_;
    QCheckBox* alerts_;
    PaintedView* permissionIcon_;
    QLabel* permissionLabel_;
    QPushButton* testButton_;
    QPushButton* openSettings_;
    QLabel* testFailure_;
    QLabel* settingsNotice_;
};

} // namespace brimwell
