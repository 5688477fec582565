#include "RavenmoorApp/Widgets/AppearanceController.hpp"

#include "RavenmoorApp/Logic/AppearanceChoice.hpp"
#include "RavenmoorApp/Shell/AppSettings.hpp"
#include "RavenmoorApp/Shell/UserDefaults.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace brimwell {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

// The portal wraps the value in one or two variants depending on its version.
std::optional<std::uint32_t> schemeFrom(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok) return std::nullopt;
    return scheme;
}

bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

} // namespace

AppearanceController::AppearanceController(QApplication& app, UserDefaults& defaults, QObject* parent)
    : QObject(parent), app_(app), defaults_(defaults), desktopPalette_(QApplication::palette()) {}

void AppearanceController::start() {
    applyCurrent();
    connect(&defaults_, &UserDefaults::changed, this, [this] { applyCurrent(); });
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(portalService, portalPath, portalInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    readPortal();
}

void AppearanceController::readPortal() {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, QStringLiteral("Read"));
    call << appearanceNamespace << colorSchemeKey;
    // Asked without waiting: a slow or absent portal must never hold up the first window.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        portalScheme_ = schemeFrom(reply.arguments().first());
        applyCurrent();
    });
}

void AppearanceController::onPortalSettingChanged(const QString& nameSpace, const QString& key,
                                                  const QDBusVariant& value) {
    if (nameSpace != appearanceNamespace || key != colorSchemeKey) return;
    portalScheme_ = schemeFrom(value.variant());
    applyCurrent();
}

void AppearanceController::applyCurrent() {
    const AppearancePreference preference = AppSettings::appearancePreference(defaults_);
    const Appearance target = AppearanceChoice::resolve(preference, portalScheme_, isDark(desktopPalette_));
    // Under "system" the desktop palette stays, unless the portal states a scheme that the
    // palette does not show: then the palette is forced too, so every window agrees.
    const bool overriding =
        AppearanceChoice::overridesDesktop(preference) || (target == Appearance::dark) != isDark(desktopPalette_);
    if (overriding_ && *overriding_ == overriding && target == appearance_) return;
    overriding_ = overriding;
    appearance_ = target;
    app_.setPalette(overriding ? palette(target) : desktopPalette_);
    emit appearanceChanged(appearance_);
}

QPalette AppearanceController::palette(Appearance appearance) {
    if (appearance == Appearance::light) {
        QPalette p(QColor(239, 239, 242));
        p.setColor(QPalette::Window, QColor(239, 239, 242));
        p.setColor(QPalette::WindowText, QColor(28, 28, 30));
        p.setColor(QPalette::Base, QColor(255, 255, 255));
        p.setColor(QPalette::AlternateBase, QColor(246, 246, 248));
        p.setColor(QPalette::Text, QColor(28, 28, 30));
        p.setColor(QPalette::Button, QColor(250, 250, 252));
        p.setColor(QPalette::ButtonText, QColor(28, 28, 30));
        p.setColor(QPalette::Highlight, QColor(0, 122, 255));
        p.setColor(QPalette::HighlightedText, Qt::white);
        p.setColor(QPalette::PlaceholderText, QColor(28, 28, 30, 110));
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(28, 28, 30, 90));
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(28, 28, 30, 90));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(28, 28, 30, 90));
        return p;
    }
    QPalette p(QColor(50, 50, 54));
    p.setColor(QPalette::Window, QColor(30, 30, 32));
    p.setColor(QPalette::WindowText, QColor(235, 235, 240));
    p.setColor(QPalette::Base, QColor(40, 40, 44));
    p.setColor(QPalette::AlternateBase, QColor(46, 46, 50));
    p.setColor(QPalette::Text, QColor(235, 235, 240));
    p.setColor(QPalette::Button, QColor(58, 58, 62));
    p.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    p.setColor(QPalette::Highlight, QColor(10, 132, 255));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(235, 235, 240, 110));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(235, 235, 240, 90));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(235, 235, 240, 90));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(235, 235, 240, 90));
    return p;
}

} // namespace brimwell
