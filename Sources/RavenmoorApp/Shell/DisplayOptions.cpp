#include "RavenmoorApp/Shell/DisplayOptions.hpp"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace brimwell {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString contrastKey = QStringLiteral("contrast");

// The portal wraps values in one or two variants depending on its version.
QVariant unwrap(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

DisplayOptions::DisplayOptions(QObject* parent) : QObject(parent) {}

DisplayOptions& DisplayOptions::shared() {
    static DisplayOptions* instance = [] {
        auto* options = new DisplayOptions; // lives to the process's end
        options->watchPortal();
        return options;
    }();
    return *instance;
}

void DisplayOptions::apply(DisplayFlags reading) {
    const DisplayFlags old = flags_;
    flags_ = reading;
    if (old.reduceTransparency != reading.reduceTransparency) emit reduceTransparencyChanged();
    if (old.increaseContrast != reading.increaseContrast) emit increaseContrastChanged();
}

void DisplayOptions::watchPortal() {
    auto bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSettingChanged(QString, QString, QDBusVariant)));
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call.setArguments({appearanceNamespace, contrastKey});
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            apply({flags_.reduceTransparency, unwrap(reply.arguments().first()).toUInt() == 1});
        w->deleteLater();
    });
}

void DisplayOptions::onPortalSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
    if (nameSpace != appearanceNamespace || key != contrastKey) return;
    apply({flags_.reduceTransparency, unwrap(value.variant()).toUInt() == 1});
}

} // namespace brimwell
