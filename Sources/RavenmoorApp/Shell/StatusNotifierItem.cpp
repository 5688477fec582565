/*
 * Exports the app's tray item over D-Bus and follows whether a panel shows it. The constructor
 * names the item and attaches the adaptor, which hosts read: fixed values for most properties, the
 * icon and tool tip taken from the item at each read. start() exports the object and name, then
 * registers with the watcher asynchronously; a successful registration or a
 * StatusNotifierHostRegistered signal leads to a property query whose answer sets the host state.
 * The setters store new values and emit the adaptor's New… signals, because hosts learn of changes
 * only through those signals.
 */
#include "RavenmoorApp/Shell/StatusNotifierItem.hpp"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include <atomic>

namespace brimwell {
namespace {

const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString watcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");

// Counts the items made in this process. The constructor's pre-increment gives the first item
// suffix 1 and a second suffix 2, so two items never share a bus name.
std::atomic<int> itemsMade{0};

} // namespace

// Marshals a pixmap as the struct (iiay): width, height, then the bytes. operator>> must read the
// fields in this same order.
QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.argb;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.argb;
    argument.endStructure();
    return argument;
}

// Marshals the tool tip as (sa(iiay)ss): icon name, pixmap list, title, description, in the same
// order operator>> reads them.
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.icon << tip.title << tip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.icon >> tip.title >> tip.description;
    argument.endStructure();
    return argument;
}

// Qt cannot marshal these types until they are registered, so this must run before any property of
// them is exported or read. The item's constructor calls it before it builds the adaptor.
void registerStatusNotifierTypes() {
    qDBusRegisterMetaType<SniPixmap>();
    qDBusRegisterMetaType<SniPixmaps>();
    qDBusRegisterMetaType<SniToolTip>();
}

// The item's face on the bus. Hosts read the properties and listen for the New… signals;
// the protocol has no PropertiesChanged, so a signal is the only way a change is seen.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ empty)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<brimwell::SniPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(QList<brimwell::SniPixmap> OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(QList<brimwell::SniPixmap> AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(brimwell::SniToolTip ToolTip READ toolTip)

public:
    // The item's setters emit the adaptor's signals directly. With auto-relay on, the item's own
    // signals, such as activated and hostStateChanged, would also be relayed onto the bus.
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item) : QDBusAbstractAdaptor(item), item_(item) {
        setAutoRelaySignals(false);
    }

    // These answers never change, so no New… signal is ever needed for them.
    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("brimwell"); }
    QString title() const { return QStringLiteral("Brimwell"); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    // Serves every string property the item leaves unset: theme path, overlay, attention icon and
    // movie.
    QString empty() const { return {}; }
    // The path KDE's own items give when they have no menu, so hosts call ContextMenu.
    QDBusObjectPath menu() const { return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU")); }
    bool itemIsMenu() const { return false; }
    // Read from the item at the moment a host asks, so a host that reads after NewIcon gets the
    // current picture.
    QString iconName() const { return item_->iconName(); }
    SniPixmaps iconPixmap() const { return item_->icon(); }
    SniPixmaps noPixmaps() const { return {}; }
    SniToolTip toolTip() const { return item_->toolTip(); }

public slots:
    // Both clicks emit the same signal: with no menu, a right click does what a left click does.
    void Activate(int x, int y) { emit item_->activated(x, y); }
    void ContextMenu(int x, int y) { emit item_->activated(x, y); }
    // Accepted so hosts get a reply, then ignored.
    void SecondaryActivate(int, int) {}
    void Scroll(int, const QString&) {}

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusNotifierItem* item_;
};

// The name joins the process id and the counter; for example, pid 4242 gives
// "org.kde.StatusNotifierItem-4242-1" for the first item. The adaptor is a child of the item, so
// it goes with the item, and ExportAdaptors finds it there.
StatusNotifierItem::StatusNotifierItem(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus),
      serviceName_(QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                       .arg(QCoreApplication::applicationPid())
                       .arg(++itemsMade)) {
    registerStatusNotifierTypes();
    adaptor_ = new StatusNotifierItemAdaptor(this);
}

// Undoes only what start() did, and only when start() ran and the bus is still up.
StatusNotifierItem::~StatusNotifierItem() {
    if (!started_ || !bus_.isConnected()) return;
    bus_.unregisterObject(itemPath);
    bus_.unregisterService(serviceName_);
}

// started_ is set before any bus work, so a start that failed is not tried again. Any failed step
// reports absent at once and sets up no watching.
void StatusNotifierItem::start() {
    if (started_) return;
    started_ = true;
    if (!bus_.isConnected() || !bus_.registerObject(itemPath, this, QDBusConnection::ExportAdaptors) ||
        !bus_.registerService(serviceName_)) {
        setHostState(HostState::absent);
        return;
    }
    // A panel started (or restarted) later brings its watcher up: register with it then.
    watcherWatch_ = new QDBusServiceWatcher(watcherService, bus_,
                                            QDBusServiceWatcher::WatchForRegistration |
                                                QDBusServiceWatcher::WatchForUnregistration,
                                            this);
    // A watcher that appears gets the item again, and one that leaves means no panel shows it.
    connect(watcherWatch_, &QDBusServiceWatcher::serviceRegistered, this, [this] { registerWithWatcher(); });
    connect(watcherWatch_, &QDBusServiceWatcher::serviceUnregistered, this,
            [this] { setHostState(HostState::absent); });
    // A watcher that had no host yet says so when one arrives.
    bus_.connect(watcherService, watcherPath, watcherInterface, QStringLiteral("StatusNotifierHostRegistered"), this,
                 SLOT(askForHost()));
    // Registers now too, for a watcher that was already on the bus before the service watcher
    // existed.
    registerWithWatcher();
}

void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherInterface,
                                                      QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName_;
    // The call never blocks. Its watcher object is released with deleteLater inside the handler,
    // once the answer has come.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        // A refused or unanswered registration means no panel takes the item. A successful one
        // still says nothing about a host, so the next step asks.
        if (done->isError()) {
            setHostState(HostState::absent);
            return;
        }
        askForHost();
    });
}

// Reads the watcher's IsStatusNotifierHostRegistered property through
// org.freedesktop.DBus.Properties.Get.
void StatusNotifierItem::askForHost() {
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    call << watcherInterface << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *done;
        // A watcher that cannot say whether a host is there is taken at its word that it
        // took the item: most watchers live inside the host.
        const bool host = reply.isError() || reply.value().variant().toBool();
        setHostState(host ? HostState::shown : HostState::absent);
    });
}

// Announces only real changes, so repeated registrations and queries that give the same answer
// emit nothing.
void StatusNotifierItem::setHostState(HostState state) {
    if (state == hostState_) return;
    hostState_ = state;
    emit hostStateChanged(state);
}

// Compares before storing so an unchanged picture sends no NewIcon, and hosts do not reload it.
void StatusNotifierItem::setIcon(SniPixmaps pixmaps, QString iconName) {
    if (pixmaps == icon_ && iconName == iconName_) return;
    icon_ = std::move(pixmaps);
    iconName_ = std::move(iconName);
    emit adaptor_->NewIcon();
}

void StatusNotifierItem::setToolTip(const QString& title, const QString& description) {
    if (title == toolTipTitle_ && description == toolTipDescription_) return;
    toolTipTitle_ = title;
    toolTipDescription_ = description;
    emit adaptor_->NewToolTip();
}

// Sends an empty icon name and no pictures, so only the title and the description reach the host.
SniToolTip StatusNotifierItem::toolTip() const { return {QString(), {}, toolTipTitle_, toolTipDescription_}; }

} // namespace brimwell

#include "StatusNotifierItem.moc"
