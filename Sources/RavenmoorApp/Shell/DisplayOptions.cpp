#include "RavenmoorApp/Shell/DisplayOptions.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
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
    for (int depth = 0; depth < 4; ++depth) {
        if (value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
        } else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const auto argument = value.value<QDBusArgument>();
            if (argument.currentType() != QDBusArgument::VariantType) break;
            QDBusVariant inner;
            argument >> inner;
            value = inner.variant();
        } else {
            break;
        }
    }
    return value;
}

} // namespace

DisplayOptions::DisplayOptions(QObject* parent) : QObject(parent) {}

DisplayOptions& DisplayOptions::shared() {
    static DisplayOptions* instance = [] {
        auto* options = new DisplayOptions; // lives to the process's end
        options->follow(QDBusConnection::sessionBus());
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

void DisplayOptions::follow(const QDBusConnection& connection) {
    auto bus = connection;
    if (!bus.isConnected()) return;
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onPortalSettingChanged(QDBusMessage)));
    auto call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    call.setArguments({appearanceNamespace, contrastKey});
    // The answer comes to a slot of ours in line with SettingChanged, so a change that
    // follows the answer is never overtaken by it (a pending-call watcher can lag one hop).
    bus.callWithCallback(call, this, SLOT(onPortalRead(QDBusMessage)));
}

void DisplayOptions::onPortalRead(const QDBusMessage& reply) {
    if (!reply.arguments().isEmpty())
        apply({flags_.reduceTransparency, unwrap(reply.arguments().first()).toUInt() == 1});
}

void DisplayOptions::onPortalSettingChanged(const QDBusMessage& message) {
    const auto args = message.arguments();
    if (args.size() != 3 || args[0].toString() != appearanceNamespace || args[1].toString() != contrastKey) return;
    apply({flags_.reduceTransparency, unwrap(args[2]).toUInt() == 1});
}

} // namespace brimwell
