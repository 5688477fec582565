/*
 * Builds the app's windows and wires them to the usage store and the user settings. The
 * constructor connects store and settings signals to the popover, the settings view and the tray
 * item, connects the views' requests back to the store and the settings, and then pushes the
 * current state once. show() offers the tray item; when no panel answers within panelAnswerMs, the
 * popover is shown as an ordinary window instead. The popover is a single widget whose window
 * flags switch between Qt::Popup and Qt::Window. The event filter records when it hides, so that
 * the click which closed a popup does not reopen it. runApplication claims the single instance
 * before it builds anything else.
 */
#include "RavenmoorApp/Widgets/AppScenes.hpp"

#include "Platform/Clock.hpp"
#include "Platform/Home.hpp"
#include "RavenmoorApp/Logic/PreviewData.hpp"
#include "RavenmoorApp/Paint/IconArt.hpp"
#include "RavenmoorApp/Shell/AppSettings.hpp"
#include "RavenmoorApp/Shell/DesktopPortal.hpp"
#include "RavenmoorApp/Shell/DisplayOptions.hpp"
#include "RavenmoorApp/Shell/UsageStore.hpp"
#include "RavenmoorApp/Shell/UserDefaults.hpp"
#include "RavenmoorApp/Widgets/AppearanceController.hpp"
#include "RavenmoorApp/Widgets/DashboardView.hpp"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QProcess>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <iostream>

namespace brimwell {
namespace {

// Any value not listed, like warmingUp itself, ends at the final return and reads as warmingUp.
Readiness readinessOf(UsageStore::Readiness readiness) {
    switch (readiness) {
    case UsageStore::Readiness::noLogsFound: return Readiness::noLogsFound;
    case UsageStore::Readiness::noUsageYet: return Readiness::noUsageYet;
    case UsageStore::Readiness::ready: return Readiness::ready;
    case UsageStore::Readiness::warmingUp: break;
    }
    return Readiness::warmingUp;
}

// Opens the desktop's notification settings where it has a known panel for them; elsewhere
// the settings window offers no button to press.
void openNotificationSettings() {
    // An empty command means the desktop has no known panel for notification settings, so nothing
    // is started.
    const auto command = DesktopPortal::notificationSettings().command;
    if (!command) return;
    QStringList arguments;
    for (const auto& argument : command->arguments) arguments << QString::fromStdString(argument);
    // Started detached, so the app never waits on the settings tool; a failed start is ignored.
    QProcess::startDetached(QString::fromStdString(command->program), arguments);
}

} // namespace

AppScenes::AppScenes(UsageStore& store, UserDefaults& defaults, AppearanceController& appearance,
                     const QDBusConnection& bus, QObject* parent)
    : QObject(parent), store_(store), defaults_(defaults), appearance_(appearance),
      tray_(std::make_unique<TrayItem>(bus)), popover_(std::make_unique<NowView>()),
      settings_(std::make_unique<SettingsView>()) {

    // Each of these signals rebuilds the whole popover state from the store rather than patching
    // single fields.
    auto refreshPopover = [this] { popover_->setState(popoverStateOf(store_)); };
    for (auto signal : {&UsageStore::snapshotChanged, &UsageStore::sampleSnapshotChanged,
                        &UsageStore::readinessChanged, &UsageStore::installStateChanged,
                        &UsageStore::lastErrorChanged, &UsageStore::isRefreshingChanged}) {
        // The popover is the context object, so these connections end when it is destroyed.
        connect(&store_, signal, popover_.get(), refreshPopover);
    }
    auto refreshSettings = [this] { settings_->setState(settingsStateOf(store_, defaults_)); };
    for (auto signal : {&UsageStore::installStateChanged, &UsageStore::lastErrorChanged,
                        &UsageStore::notificationAuthorizationChanged}) {
        connect(&store_, signal, settings_.get(), refreshSettings);
    }
    // The threshold-alert and appearance choices shown in settings are read from the settings
    // store, so any changed key refreshes the view.
    connect(&defaults_, &UserDefaults::changed, settings_.get(), refreshSettings);
    connect(&defaults_, &UserDefaults::noticeChanged, settings_.get(),
            [this] { settings_->setSettingsNotice(defaults_.notice()); });
    // The tray is fed only the real snapshot, never sampleSnapshot, so its picture never shows the
    // sample; initial values are set here because the connections below report only later changes.
    tray_->setSnapshot(store_.snapshot());
    tray_->setInstallState(store_.installState());
    connect(&store_, &UsageStore::snapshotChanged, this, [this] { tray_->setSnapshot(store_.snapshot()); });
    connect(&store_, &UsageStore::installStateChanged, this, [this] { tray_->setInstallState(store_.installState()); });
    connect(tray_.get(), &TrayItem::activated, this, [this](std::optional<QPoint> at) {
        // A position is kept only when the tray supplies one, so showForAnotherStart can reopen
        // under the last real click; an activation without a position keeps the earlier one.
        if (at) lastTrayClick_ = at;
        togglePopover(at);
    });
    connect(tray_.get(), &TrayItem::hostChanged, this, [this](TrayItem::Host host) { onTrayHost(host); });

    connect(popover_.get(), &NowView::refreshRequested, &store_, [this] { store_.refreshNow(); });
    connect(popover_.get(), &NowView::sampleRequested, &store_,
            [this] { store_.setSampleSnapshot(PreviewData::overPace(platform::systemNow())); });
    connect(popover_.get(), &NowView::exitSampleRequested, &store_, [this] { store_.setSampleSnapshot(std::nullopt); });
    connect(popover_.get(), &NowView::dashboardRequested, this, [this] { openDashboard(); });
    connect(popover_.get(), &NowView::settingsRequested, this, [this] { openSettings(); });
    // Queued, so quitting happens after the popover's signal handling has returned.
    connect(popover_.get(), &NowView::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    connect(settings_.get(), &SettingsView::installRequested, &store_, [this] { store_.installShim(); });
    connect(settings_.get(), &SettingsView::uninstallRequested, &store_, [this] { store_.uninstallShim(); });
    connect(settings_.get(), &SettingsView::thresholdAlertsChosen, this,
            [this](bool on) { defaults_.setValue(AppSettings::thresholdAlertsEnabledKey, on); });
    connect(settings_.get(), &SettingsView::appearanceChosen, this, [this](AppearancePreference choice) {
        defaults_.setValue(AppSettings::appearancePreferenceKey,
                           std::string(AppearancePreferences::rawText(choice)));
    });
    // The previous failure is cleared first. The QPointer drops the result if the settings view is
    // gone before the store calls back.
    connect(settings_.get(), &SettingsView::testNotificationRequested, &store_, [this] {
        settings_->setTestNotificationFailure(std::nullopt);
        QPointer<SettingsView> settings(settings_.get());
        store_.sendTestNotification([settings](const std::optional<std::string>& failure) {
            if (settings) settings->setTestNotificationFailure(failure);
        });
    });
    connect(settings_.get(), &SettingsView::openNotificationSettingsRequested, this,
            [] { openNotificationSettings(); });
    // The answer comes back through notificationAuthorizationChanged, which refreshes the settings
    // state above.
    connect(settings_.get(), &SettingsView::appeared, &store_, [this] { store_.refreshNotificationAuthorization(); });

    connect(&appearance_, &AppearanceController::appearanceChanged, this,
            [this](Appearance a) { applyAppearance(a); });
    // A change in reduced transparency or contrast reapplies the current appearance, because
    // applyAppearance reads the display flags afresh.
    auto refreshFlags = [this] { applyAppearance(appearance_.appearance()); };
    connect(&DisplayOptions::shared(), &DisplayOptions::reduceTransparencyChanged, this, refreshFlags);
    connect(&DisplayOptions::shared(), &DisplayOptions::increaseContrastChanged, this, refreshFlags);

    // Initial push; every connection above reacts only to later changes.
    applyAppearance(appearance_.appearance());
    popover_->setState(popoverStateOf(store_));
    settings_->setState(settingsStateOf(store_, defaults_));
    settings_->setSettingsNotice(defaults_.notice());
    // Invalidated, so the first toggle is never swallowed by the 250 ms check in togglePopover.
    sincePopoverClosed_.invalidate();
    popover_->installEventFilter(this);
}

// The dashboard has no parent and is owned through dashboard_; the QPointer is null when no
// dashboard was made or it was deleted elsewhere, and deleting null does nothing.
AppScenes::~AppScenes() {
    delete dashboard_;
}

// How long the app waits for the bus to say whether a panel is there before it shows the
// popover as a window, and how long a panel may be gone (a restart) before it does.
constexpr int panelAnswerMs = 1500;
constexpr int panelReturnMs = 3000;

void AppScenes::show() {
    tray_->start();
    // If the host is already known here, onTrayHost deals with it and no timer is needed;
    // otherwise the timer gives the bus 1500 ms before falling back to a window.
    if (tray_->host() != TrayItem::Host::unknown) return; // answered at once (no bus)
    QTimer::singleShot(panelAnswerMs, this, [this] {
        if (tray_->host() == TrayItem::Host::unknown) showPopoverWindow();
    });
}

bool AppScenes::hasTray() const {
    // unknown and none both mean there is no tray to open a popup from.
    return tray_->host() == TrayItem::Host::statusNotifier || tray_->host() == TrayItem::Host::xembed;
}

void AppScenes::onTrayHost(TrayItem::Host host) {
    // With a tray, closing every window must not quit the app, because it stays reachable from the
    // item.
    if (hasTray()) {
        hadTray_ = true;
        QGuiApplication::setQuitOnLastWindowClosed(false);
        // An open popover window stays a window until it is closed; the next click on the
        // item opens the popup.
        return;
    }
    // Only a definite none acts; unknown keeps waiting for the timer in show().
    if (host != TrayItem::Host::none) return;
    if (!hadTray_) {
        showPopoverWindow();
        return;
    }
    // A panel that had appeared and vanished gets 3000 ms to return before the window comes back;
    // if it returns in time, the popup mode stays.
    QTimer::singleShot(panelReturnMs, this, [this] {
        if (tray_->host() == TrayItem::Host::none) showPopoverWindow();
    });
}

void AppScenes::showPopoverWindow() {
    // An already visible window is left alone, while a visible popup is converted into a window.
    if (popover_->isVisible() && !popover_->windowFlags().testFlag(Qt::Popup)) return;
    // No panel: the popover is the app's window, and closing it quits.
    QGuiApplication::setQuitOnLastWindowClosed(true);
    // Changing window flags hides a visible widget in Qt, so it is hidden first and shown again
    // once the new flags are set.
    popover_->hide();
    popover_->setWindowFlags(Qt::Window);
    popover_->setWindowTitle(QStringLiteral("Brimwell"));
    popover_->setState(popoverStateOf(store_));
    popover_->show();
}

void AppScenes::togglePopover(std::optional<QPoint> at) {
    if (popover_->isVisible()) {
        popover_->hide();
        return;
    }
    // A click on the tray item first closes an open popup (it is a click outside it); the
    // activation that follows must not open it again.
    if (sincePopoverClosed_.isValid() && sincePopoverClosed_.elapsed() < 250) return;
    openPopup(at);
}

void AppScenes::openPopup(std::optional<QPoint> at) {
    // Flags are set only when they differ, because setting them recreates the native window.
    if (!popover_->windowFlags().testFlag(Qt::Popup)) popover_->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    popover_->setState(popoverStateOf(store_));
    // Without a click position the popover opens at the pointer.
    placePopover(at.value_or(QCursor::pos()));
    popover_->show();
    popover_->raise();
    popover_->activateWindow();
}

SingleInstance::Shown AppScenes::showForAnotherStart() {
    // Counts as a window only when shown with non-popup flags; a hidden popover in window mode is
    // shown again by showPopoverWindow.
    const bool asWindow = popover_->isVisible() && !popover_->windowFlags().testFlag(Qt::Popup);
    if (hasTray() && !asWindow) {
        if (popover_->isVisible()) {
            popover_->raise();
            popover_->activateWindow();
        } else {
            // lastTrayClick_ may be empty, in which case openPopup falls back to the pointer.
            openPopup(lastTrayClick_);
        }
        return SingleInstance::Shown::popover;
    }
    showPopoverWindow();
    // Clears only the minimized bit, so a maximized or full-screen window keeps that state.
    popover_->setWindowState(popover_->windowState() & ~Qt::WindowMinimized);
    popover_->raise();
    popover_->activateWindow();
    return SingleInstance::Shown::window;
}

void AppScenes::placePopover(QPoint near) {
    QScreen* screen = QGuiApplication::screenAt(near);
    // When no screen exists at all, the unclamped position is used.
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QSize size = popover_->size();
    // Example: a click at (1000, 30) with a 300×400 popover gives a top-left of (850, 38), centred
    // horizontally and 8 pixels below the click.
    QPoint topLeft(near.x() - size.width() / 2, near.y() + 8);
    if (screen) {
        const QRect area = screen->availableGeometry();
        // A panel at the bottom of the screen opens the popover upwards.
        if (near.y() > area.center().y()) topLeft.setY(near.y() - 8 - size.height());
        // The std::max keeps the clamp's upper bound at or above the lower one when the popover is
        // wider or taller than the area, as std::clamp requires.
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    }
    popover_->move(topLeft);
}

void AppScenes::openDashboard() {
    // Created once, on first request; if the QPointer has been nulled by deletion elsewhere, the
    // next request builds a new dashboard.
    if (!dashboard_) {
        auto* view = new DashboardView;
        view->bindStore(store_);
        view->bindDisplayOptions(DisplayOptions::shared());
        view->setAppearance(appearance_.appearance());
        view->weekBody()->onOpenSettings = [this] { openSettings(); };
        dashboard_ = view;
        dashboard_->setWindowTitle(tr("Brimwell \u2014 Dashboard"));
        dashboard_->resize(720, 620);
    }
    // A popup is closed so it does not float over the new window; a popover in window mode stays
    // open.
    if (popover_->windowFlags().testFlag(Qt::Popup)) popover_->hide();
    dashboard_->show();
    dashboard_->raise();
    dashboard_->activateWindow();
}

void AppScenes::openSettings() {
    if (popover_->windowFlags().testFlag(Qt::Popup)) popover_->hide();
    settings_->show();
    settings_->raise();
    settings_->activateWindow();
}

PopoverState popoverStateOf(const UsageStore& store) {
    // Read from the store at each call; nothing is cached.
    return {store.snapshot(),     store.sampleSnapshot(), readinessOf(store.readiness()),
            store.installState(), store.lastError(),      store.isRefreshing()};
}

SettingsState settingsStateOf(const UsageStore& store, const UserDefaults& defaults) {
    // Reads the settings store at each call, so changed keys show at the next refresh.
    return {store.installState(), store.lastError(), store.notificationAuthorization(),
            AppSettings::thresholdAlertsEnabled(defaults), AppSettings::appearancePreference(defaults),
            DesktopPortal::notificationSettings()};
}

void AppScenes::applyAppearance(Appearance appearance) {
    const DisplayFlags flags = DisplayOptions::shared().flags();
    // The dashboard gets only the appearance, because it has its own binding to DisplayOptions;
    // qobject_cast yields null when no dashboard exists.
    popover_->setAppearance(appearance, flags);
    if (auto* view = qobject_cast<DashboardView*>(dashboard_.data())) view->setAppearance(appearance);
}

bool AppScenes::eventFilter(QObject* watched, QEvent* event) {
    // Every hide of the popover, whether by an outside click or by code, restarts the timer; the
    // event is passed on, not consumed.
    if (watched == popover_.get() && event->type() == QEvent::Hide) sincePopoverClosed_.start();
    return QObject::eventFilter(watched, event);
}

int runApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Brimwell"));
    SingleInstance instance(QDBusConnection::sessionBus(), platform::homeDirectory());
    // The claim comes before any window or store exists, so a second start only hands over: its
    // line goes to standard output with 0, or to standard error with 1 when unanswered.
    const SingleInstance::Claim claim = instance.claim();
    switch (claim.outcome) {
    case SingleInstance::Claim::Outcome::handedOver: std::cout << claim.line << std::endl; return 0;
    case SingleInstance::Claim::Outcome::unanswered: std::cerr << claim.line << std::endl; return 1;
    case SingleInstance::Claim::Outcome::first: break;
    }
    QApplication::setWindowIcon(IconArt::windowIcon());
    UserDefaults& defaults = UserDefaults::standard();
    // The settings store is built before the controller that reads it; start() runs after the
    // scenes exist so their appearanceChanged connection receives the first applied look.
    AppearanceController appearance(app, defaults);
    UsageStore store;
    AppScenes scenes(store, defaults, appearance);
    appearance.start();
    scenes.show();
    // The presenter is set only once the scenes are shown; the reference capture holds while exec
    // runs, since scenes outlive it.
    instance.setPresenter([&scenes] { return scenes.showForAnotherStart(); });
    return app.exec();
}

} // namespace brimwell
