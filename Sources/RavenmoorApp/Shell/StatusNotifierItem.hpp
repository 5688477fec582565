#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;

namespace brimwell {

class StatusNotifierItemAdaptor;

// One picture of a tray item as the StatusNotifierItem protocol carries it: `width` ×
// `height` pixels, row after row, each pixel ARGB32 in network byte order. Any width: the
// protocol has no square rule.
struct SniPixmap {
    int width = 0;
    int height = 0;
    QByteArray argb;

    bool operator==(const SniPixmap&) const = default;
};
using SniPixmaps = QList<SniPixmap>;

// The item's tool tip: an icon (unused here), a title and a description.
struct SniToolTip {
    QString iconName;
    SniPixmaps icon;
    QString title;
    QString description;
};

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& tip);

// Registers the two types (and the list of pictures) with Qt's D-Bus marshalling; done by
// the item itself, and by a host that reads its properties. Idempotent.
void registerStatusNotifierTypes();

// The app's tray item, spoken over the session bus in the StatusNotifierItem protocol
// (org.kde.StatusNotifierItem at /StatusNotifierItem on a name of its own), so a panel can
// show a picture of any width. It registers with org.kde.StatusNotifierWatcher the way
// Qt's own tray icon does, and again whenever a watcher (re)appears. It never blocks: every
// call to the watcher is asynchronous. No menu: `Activate` and `ContextMenu` report the
// click, `SecondaryActivate` and `Scroll` do nothing. Main thread only.
class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    // Whether a panel shows the item: not yet known, shown (a watcher took it and says a
    // host is registered), or absent (no bus, no watcher, or no host).
    enum class HostState { unknown, shown, absent };

    // An item on `bus`; exports nothing until start().
    explicit StatusNotifierItem(const QDBusConnection& bus, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Exports the item, owns its name and registers with the watcher; hostStateChanged
    // follows once the bus has answered (at once, to absent, without a bus). Call once.
    void start();

    HostState hostState() const { return hostState_; }
    // The item's bus name: "org.kde.StatusNotifierItem-<pid>-1".
    const QString& serviceName() const { return serviceName_; }

    // The item's pictures, and the name hosts that prefer one load instead (a theme icon's
    // name or a picture file's absolute path; empty for none). NewIcon goes out only when
    // either differs from the current one.
    void setIcon(SniPixmaps pixmaps, QString iconName = {});
    const SniPixmaps& icon() const { return icon_; }
    const QString& iconName() const { return iconName_; }
    // The tool tip's title and description. NewToolTip goes out only when either changed.
    void setToolTip(const QString& title, const QString& description);
    SniToolTip toolTip() const;

signals:
    // The panel asked for the app: a click (Activate) or a right click without a menu
    // (ContextMenu), at screen coordinates `x`, `y` (both 0 when the host gives none).
    void activated(int x, int y);
    void hostStateChanged(brimwell::StatusNotifierItem::HostState state);

private slots:
    // Asks the watcher whether a host shows its items.
    void askForHost();

private:
    void registerWithWatcher();
    void setHostState(HostState state);

    QDBusConnection bus_;
    QString serviceName_;
    StatusNotifierItemAdaptor* adaptor_ = nullptr;
    QDBusServiceWatcher* watcherWatch_ = nullptr;
    SniPixmaps icon_;
    QString iconName_;
    QString toolTipTitle_;
    QString toolTipDescription_;
    HostState hostState_ = HostState::unknown;
    bool started_ = false;
};

} // namespace brimwell

Q_DECLARE_METATYPE(brimwell::SniPixmap)
Q_DECLARE_METATYPE(brimwell::SniToolTip)
