#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <QStringList>

namespace brimwell::testing {

// A tray host of the tests' own: it owns org.kde.StatusNotifierWatcher on the session bus
// and says a host is registered, so a Qt tray icon registers its StatusNotifierItem here;
// the test then activates the item as a desktop's panel would.
class TrayHost : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    // Registers the watcher; false when the bus or the name is not to be had.
    bool start();
    ~TrayHost() override;

    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }

    // Calls Activate(x, y) on the first registered item; false when none answers.
    bool activateFirstItem(int x, int y);

public slots:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
    bool registered_ = false;
};

} // namespace brimwell::testing
