#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "RavenmoorApp/Logic/NotificationPermission.hpp"

class QDBusConnection;

namespace brimwell {

// One banner to show at once.
struct NotificationRequest {
    std::string identifier; // a repeated identifier replaces the banner shown under it
    std::string title;
    std::string body;
    bool critical = false;  // the urgent sound and level: it may break through do-not-disturb

    bool operator==(const NotificationRequest&) const = default;
};

// The app's way to the desktop's notifications, behind which the real bus client and the
// tests' fake sit. Used on the main thread only; every callback is called on the main thread,
// possibly before the call that takes it returns.
class Notifier {
public:
    // The answer to a permission request: the permission, and why it could not be learned
    // when it could not (the permission is then denied, or noService without a bus).
    struct AuthorizationAnswer {
        NotificationAuthorization authorization = NotificationAuthorization::denied;
        std::optional<std::string> failure;
    };
    using RequestHandler = std::function<void(const AuthorizationAnswer&)>;
    using AuthorizationHandler = std::function<void(NotificationAuthorization)>;
    // Absent when the desktop took the banner; why it refused it otherwise.
    using PostHandler = std::function<void(const std::optional<std::string>& refusal)>;

    virtual ~Notifier() = default;

    // Asks for permission to show banners with sound; `done` gets the answer.
    virtual void requestAuthorization(RequestHandler done) = 0;
    // Reads the current permission without asking; `done` gets it.
    virtual void authorizationStatus(AuthorizationHandler done) = 0;
    // Shows the banner; `done`, when given, learns whether the desktop took it. A refused
    // banner is never among the delivered ones.
    virtual void post(const NotificationRequest& request, PostHandler done = {}) = 0;
    // The identifiers of banners posted by this process that the desktop still shows.
    virtual std::vector<std::string> deliveredIdentifiers() const = 0;
};

// The org.freedesktop.Notifications client on `connection` (the session bus by default).
// Permission is the presence of a server on the bus, decided at once without waiting on
// it; critical banners ask for urgency 2; a repeated identifier replaces its banner through
// the server's id; a closed banner leaves the delivered list; every banner names `appIcon`
// (a file:// address, or empty for none) as its icon. Never throws.
std::unique_ptr<Notifier> makeFreedesktopNotifier(const QDBusConnection& connection, const QString& appIcon = {});
// The same on the session bus, with the app bundle's icon when the process runs from one.
std::unique_ptr<Notifier> makeFreedesktopNotifier();

} // namespace brimwell
