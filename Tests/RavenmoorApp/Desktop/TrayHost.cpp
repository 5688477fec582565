#include "TrayHost.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace brimwell::testing {
namespace {
const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
} // namespace

bool TrayHost::start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    if (!bus.registerObject(watcherPath, this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties)) {
        return false;
    }
    registered_ = bus.registerService(watcherName);
    return registered_;
}

TrayHost::~TrayHost() {
    if (!registered_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(watcherName);
    bus.unregisterObject(watcherPath);
}

void TrayHost::RegisterStatusNotifierItem(const QString& service) {
    // An item may name itself by a bus name or by an object path on the caller's name.
    QString name = service;
    if (service.startsWith(QLatin1Char('/')) && calledFromDBus()) name = message().service();
    if (!items_.contains(name)) items_.append(name);
    emit StatusNotifierItemRegistered(name);
}

void TrayHost::RegisterStatusNotifierHost(const QString&) { emit StatusNotifierHostRegistered(); }

bool TrayHost::activateFirstItem(int x, int y) {
    if (items_.isEmpty()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(items_.first(), QStringLiteral("/StatusNotifierItem"),
                                                      QStringLiteral("org.kde.StatusNotifierItem"),
                                                      QStringLiteral("Activate"));
    call << x << y;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::BlockWithGui, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace brimwell::testing
