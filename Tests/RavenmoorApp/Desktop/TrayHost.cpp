/*
 * Stands in for the StatusNotifierWatcher on the session bus, so that the tray item of the app
 * under test can register with it; a test can then read that item's icon, icon name and tooltip,
 * or activate it. start exports this object's slots, signals and properties at the watcher path,
 * then claims the watcher name. stop releases both and forgets the items, and the destructor calls
 * stop. Items are kept in order of first registration, and every query goes to the first one as a
 * blocking call with a five-second timeout.
 */
#include "TrayHost.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

namespace brimwell::testing {
namespace {
const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
} // namespace

bool TrayHost::start() {
    registerStatusNotifierTypes();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    if (!bus.registerObject(watcherPath, this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties)) {
        return false;
    }
    // registered_ only records whether the name was claimed; while it is false, stop does nothing.
    registered_ = bus.registerService(watcherName);
    return registered_;
}

void TrayHost::stop() {
    // This makes a second stop, such as the destructor's after an explicit stop, a no-op.
    if (!registered_) return;
    registered_ = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(watcherName);
    bus.unregisterObject(watcherPath);
    items_.clear();
}

TrayHost::~TrayHost() { stop(); }

void TrayHost::RegisterStatusNotifierItem(const QString& service) {
    // An item may name itself by a bus name or by an object path on the caller's name.
    QString name = service;
    // If ":1.42" registers "/StatusNotifierItem", the item is stored as ":1.42"; outside a bus
    // call the argument is kept as given.
    if (service.startsWith(QLatin1Char('/')) && calledFromDBus()) name = message().service();
    // A repeated registration keeps one entry and one pair of signal connections, yet the
    // Registered signal is emitted each time.
    if (!items_.contains(name)) {
        items_.append(name);
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(name, itemPath, itemInterface, QStringLiteral("NewIcon"), this, SLOT(onNewIcon()));
        bus.connect(name, itemPath, itemInterface, QStringLiteral("NewToolTip"), this, SLOT(onNewToolTip()));
    }
    emit StatusNotifierItemRegistered(name);
}

void TrayHost::RegisterStatusNotifierHost(const QString&) { emit StatusNotifierHostRegistered(); }

bool TrayHost::activateFirstItem(int x, int y) {
    if (items_.isEmpty()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(items_.first(), QStringLiteral("/StatusNotifierItem"),
                                                      QStringLiteral("org.kde.StatusNotifierItem"),
                                                      QStringLiteral("Activate"));
    call << x << y;
    // BlockWithGui keeps handling events while waiting up to 5000 ms; an error or timeout reply
    // gives false.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::BlockWithGui, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

QVariant TrayHost::firstItemProperty(const QString& name) {
    if (items_.isEmpty()) return {};
    QDBusMessage call = QDBusMessage::createMethodCall(items_.first(), itemPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    call << itemInterface << name;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::BlockWithGui, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    // Properties.Get wraps the value in a variant, which is unwrapped here.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

std::optional<SniPixmaps> TrayHost::firstItemIcon() {
    const QVariant value = firstItemProperty(QStringLiteral("IconPixmap"));
    // IconPixmap arrives as a still-marshalled QDBusArgument; no item or a failed call gives
    // nullopt.
    if (!value.canConvert<QDBusArgument>()) return std::nullopt;
    SniPixmaps pixmaps;
    value.value<QDBusArgument>() >> pixmaps;
    return pixmaps;
}

std::optional<QString> TrayHost::firstItemIconName() {
    const QVariant value = firstItemProperty(QStringLiteral("IconName"));
    // Only a missing item or failed call gives nullopt; an empty icon name comes back as an empty
    // string.
    if (!value.isValid()) return std::nullopt;
    return value.toString();
}

std::optional<SniToolTip> TrayHost::firstItemToolTip() {
    const QVariant value = firstItemProperty(QStringLiteral("ToolTip"));
    if (!value.canConvert<QDBusArgument>()) return std::nullopt;
    SniToolTip tip;
    value.value<QDBusArgument>() >> tip;
    return tip;
}

} // namespace brimwell::testing
