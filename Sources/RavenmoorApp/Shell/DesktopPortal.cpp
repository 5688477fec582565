/*
 * Builds what talking to the settings portal needs: a Read method call addressed to the portal's
 * service, path and interface, a helper that peels D-Bus variant layers off a reply value, and a
 * lookup of the desktop's notification settings panel that depends on a program being on PATH.
 */
#include "RavenmoorApp/Shell/DesktopPortal.hpp"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QStandardPaths>

namespace brimwell {

const QString DesktopPortal::service = QStringLiteral("org.freedesktop.portal.Desktop");
const QString DesktopPortal::path = QStringLiteral("/org/freedesktop/portal/desktop");
const QString DesktopPortal::settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString DesktopPortal::appearanceNamespace = QStringLiteral("org.freedesktop.appearance");

QDBusMessage DesktopPortal::readCall(const QString& nameSpace, const QString& key) {
    auto call = QDBusMessage::createMethodCall(service, path, settingsInterface, QStringLiteral("Read"));
    call.setArguments({nameSpace, key});
    return call;
}

QVariant DesktopPortal::unwrap(QVariant value) {
    // At most four layers are peeled, so a value wrapped deeper comes back still wrapped; each
    // pass either removes one layer or stops.
    for (int depth = 0; depth < 4; ++depth) {
        if (value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
        } else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            // A variant nested in a variant can arrive still marshalled.
            const auto argument = value.value<QDBusArgument>();
            // A marshalled argument that is not a variant is returned as it stands.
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

NotificationSettingsPanel DesktopPortal::notificationSettings() {
    const auto onPath = [](const std::string& program) {
        return !QStandardPaths::findExecutable(QString::fromStdString(program)).isEmpty();
    };
    // An unset XDG_CURRENT_DESKTOP reaches forDesktop as an empty string.
    return NotificationSettingsPanel::forDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP").toStdString(), onPath);
}

} // namespace brimwell
