#include "RavenmoorApp/Widgets/AppScenes.hpp"

#include "Platform/Clock.hpp"
#include "RavenmoorApp/Logic/PreviewData.hpp"
#include "RavenmoorApp/Paint/MeterArt.hpp"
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
#include <QSystemTrayIcon>

#include <algorithm>

namespace brimwell {
namespace {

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
    const auto command = DesktopPortal::notificationSettings().command;
    if (!command) return;
    QStringList arguments;
    for (const auto& argument : command->arguments) arguments << QString::fromStdString(argument);
    QProcess::startDetached(QString::fromStdString(command->program), arguments);
}

} // namespace

AppScenes::AppScenes(UsageStore& store, UserDefaults& defaults, AppearanceController& appearance, QObject* parent)
    : QObject(parent), store_(store), defaults_(defaults), appearance_(appearance),
      popover_(std::make_unique<NowView>()), settings_(std::make_unique<SettingsView>()) {

    auto refreshPopover = [this] { popover_->setState(popoverStateOf(store_)); };
    for (auto signal : {&UsageStore::snapshotChanged, &UsageStore::sampleSnapshotChanged,
                        &UsageStore::readinessChanged, &UsageStore::installStateChanged,
                        &UsageStore::lastErrorChanged, &UsageStore::isRefreshingChanged}) {
        connect(&store_, signal, popover_.get(), refreshPopover);
    }
    auto refreshSettings = [this] { settings_->setState(settingsStateOf(store_, defaults_)); };
    for (auto signal : {&UsageStore::installStateChanged, &UsageStore::lastErrorChanged,
                        &UsageStore::notificationAuthorizationChanged}) {
        connect(&store_, signal, settings_.get(), refreshSettings);
    }
    connect(&defaults_, &UserDefaults::changed, settings_.get(), refreshSettings);
    connect(&defaults_, &UserDefaults::noticeChanged, settings_.get(),
            [this] { settings_->setSettingsNotice(defaults_.notice()); });
    connect(&store_, &UsageStore::snapshotChanged, this, [this] { updateTrayIcon(); });

    connect(popover_.get(), &NowView::refreshRequested, &store_, [this] { store_.refreshNow(); });
    connect(popover_.get(), &NowView::sampleRequested, &store_,
            [this] { store_.setSampleSnapshot(PreviewData::overPace(platform::systemNow())); });
    connect(popover_.get(), &NowView::exitSampleRequested, &store_, [this] { store_.setSampleSnapshot(std::nullopt); });
    connect(popover_.get(), &NowView::dashboardRequested, this, [this] { openDashboard(); });
    connect(popover_.get(), &NowView::settingsRequested, this, [this] { openSettings(); });
    connect(popover_.get(), &NowView::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    connect(settings_.get(), &SettingsView::installRequested, &store_, [this] { store_.installShim(); });
    connect(settings_.get(), &SettingsView::uninstallRequested, &store_, [this] { store_.uninstallShim(); });
    connect(settings_.get(), &SettingsView::thresholdAlertsChosen, this,
            [this](bool on) { defaults_.setValue(AppSettings::thresholdAlertsEnabledKey, on); });
    connect(settings_.get(), &SettingsView::appearanceChosen, this, [this](AppearancePreference choice) {
        defaults_.setValue(AppSettings::appearancePreferenceKey,
                           std::string(AppearancePreferences::rawText(choice)));
    });
    connect(settings_.get(), &SettingsView::testNotificationRequested, &store_,
            [this] { store_.sendTestNotification(); });
    connect(settings_.get(), &SettingsView::openNotificationSettingsRequested, this,
            [] { openNotificationSettings(); });
    connect(settings_.get(), &SettingsView::appeared, &store_, [this] { store_.refreshNotificationAuthorization(); });

    connect(&appearance_, &AppearanceController::appearanceChanged, this,
            [this](Appearance a) { applyAppearance(a); });
    auto refreshFlags = [this] { applyAppearance(appearance_.appearance()); };
    connect(&DisplayOptions::shared(), &DisplayOptions::reduceTransparencyChanged, this, refreshFlags);
    connect(&DisplayOptions::shared(), &DisplayOptions::increaseContrastChanged, this, refreshFlags);

    applyAppearance(appearance_.appearance());
    popover_->setState(popoverStateOf(store_));
    settings_->setState(settingsStateOf(store_, defaults_));
    settings_->setSettingsNotice(defaults_.notice());
    sincePopoverClosed_.invalidate();
    popover_->installEventFilter(this);
}

AppScenes::~AppScenes() {
    delete dashboard_;
}

void AppScenes::show() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        popover_->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        tray_ = new QSystemTrayIcon(this);
        tray_->setToolTip(QStringLiteral("Brimwell"));
        updateTrayIcon();
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) togglePopover();
        });
        tray_->show();
        return;
    }
    // No tray host: the popover is the app's window.
    popover_->setWindowFlags(Qt::Window);
    popover_->setWindowTitle(QStringLiteral("Brimwell"));
    popover_->setState(popoverStateOf(store_));
    popover_->show();
}

void AppScenes::togglePopover() {
    if (popover_->isVisible()) {
        popover_->hide();
        return;
    }
    // A click on the tray item first closes an open popup (it is a click outside it); the
    // activation that follows must not open it again.
    if (sincePopoverClosed_.isValid() && sincePopoverClosed_.elapsed() < 250) return;
    popover_->setState(popoverStateOf(store_));
    placePopover();
    popover_->show();
    popover_->raise();
    popover_->activateWindow();
}

void AppScenes::placePopover() {
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QSize size = popover_->size();
    QPoint topLeft(pointer.x() - size.width() / 2, pointer.y() + 8);
    if (screen) {
        const QRect area = screen->availableGeometry();
        // A tray at the bottom of the screen opens the popover upwards.
        if (pointer.y() > area.center().y()) topLeft.setY(pointer.y() - 8 - size.height());
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - size.width())));
        topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    }
    popover_->move(topLeft);
}

void AppScenes::openDashboard() {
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
    return {store.snapshot(),     store.sampleSnapshot(), readinessOf(store.readiness()),
            store.installState(), store.lastError(),      store.isRefreshing()};
}

SettingsState settingsStateOf(const UsageStore& store, const UserDefaults& defaults) {
    return {store.installState(), store.lastError(), store.notificationAuthorization(),
            AppSettings::thresholdAlertsEnabled(defaults), AppSettings::appearancePreference(defaults),
            DesktopPortal::notificationSettings()};
}

void AppScenes::updateTrayIcon() {
    if (!tray_) return;
    QIcon icon;
    for (int side : {16, 22, 24, 32, 48, 64}) icon.addPixmap(QPixmap::fromImage(MeterArt::trayIcon(store_.snapshot(), side)));
    tray_->setIcon(icon);
}

void AppScenes::applyAppearance(Appearance appearance) {
    const DisplayFlags flags = DisplayOptions::shared().flags();
    popover_->setAppearance(appearance, flags);
    if (auto* view = qobject_cast<DashboardView*>(dashboard_.data())) view->setAppearance(appearance);
}

bool AppScenes::eventFilter(QObject* watched, QEvent* event) {
    if (watched == popover_.get() && event->type() == QEvent::Hide) sincePopoverClosed_.start();
    return QObject::eventFilter(watched, event);
}

int runApplication(QApplication& app) {
    QApplication::setApplicationName(QStringLiteral("Brimwell"));
    UserDefaults& defaults = UserDefaults::standard();
    AppearanceController appearance(app, defaults);
    UsageStore store;
    AppScenes scenes(store, defaults, appearance);
    appearance.start();
    scenes.show();
    return app.exec();
}

} // namespace brimwell
