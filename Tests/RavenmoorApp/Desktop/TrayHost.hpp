#pragma once

#include "RavenmoorApp/Shell/StatusNotifierItem.hpp"

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace brimwell::testing {

// A tray host of the tests' own: it owns org.kde.StatusNotifierWatcher on the session bus
// and says a host is registered, so a Qt tray icon registers its StatusNotifierItem here;
// the test then activates the item as a desktop's panel would, reads its pictures and tool
// tip, and counts the NewIcon and NewToolTip signals it sends.
class TrayHost : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    // Registers the watcher; false when the bus or the name is not to be had.
    bool start();
    // Gives the watcher's name up again, as a panel that quits does.
    void stop();
    ~TrayHost() override;

    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }

    // Calls Activate(x, y) on the first registered item; false when none answers.
    bool activateFirstItem(int x, int y);

    // The first item's IconPixmap, ToolTip and IconName properties; none when it does not
    // answer.
    std::optional<SniPixmaps> firstItemIcon();
    std::optional<SniToolTip> firstItemToolTip();
    std::optional<QString> firstItemIconName();

    // How many NewIcon and NewToolTip signals the registered items have sent.
    int newIcons() const { return newIcons_; }
    int newToolTips() const { return newToolTips_; }

public slots:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

private slots:
    void onNewIcon() { ++newIcons_; }
    void onNewToolTip() { ++newToolTips_; }

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QVariant firstItemProperty(const QString& name);

    QStringList items_;
    bool registered_ = false;
    int newIcons_ = 0;
    int newToolTips_ = 0;
};

} // namespace brimwell::testing
