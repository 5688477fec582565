#pragma once

#include "RavenmoorApp/Shell/Notifier.hpp"

#include <QDBusConnection>
#include <QObject>

#include <map>
#include <string>

namespace brimwell {

// Notifier over org.freedesktop.Notifications. Only the process's own banners are tracked:
// each identifier maps to the id the server gave it while the banner is shown.
class FreedesktopNotifier : public QObject, public Notifier {
    Q_OBJECT
public:
    // The client on `connection`; listens for the server's NotificationClosed at once. Its
    // banners name `appIcon` (a file:// address; empty for none) as their icon.
    explicit FreedesktopNotifier(const QDBusConnection& connection, QString appIcon = {}, QObject* parent = nullptr);

    void requestAuthorization(RequestHandler done) override;
    void authorizationStatus(AuthorizationHandler done) override;
    void post(const NotificationRequest& request, PostHandler done = {}) override;
    std::vector<std::string> deliveredIdentifiers() const override;

    // authorized when a notification server owns its name on the bus or can be started by
    // it; noService without one or without a bus; denied when the bus daemon gave no answer.
    // Asks only the bus daemon, never the server.
    NotificationAuthorization currentStatus() const;

private:
    // currentStatus(), with why it could not be learned when the bus gave no answer.
    AuthorizationAnswer learnStatus() const;

private slots:
    void onClosed(uint id, uint reason);

private:
    QDBusConnection bus_;
    QString appIcon_;
    std::map<std::string, uint> shown_; // identifier -> server id
};

} // namespace brimwell
