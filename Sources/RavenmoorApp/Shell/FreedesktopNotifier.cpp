#include "RavenmoorApp/Shell/FreedesktopNotifier.hpp"

#include "RavenmoorApp/Shell/AppBundle.hpp"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QUrl>
#include <QVariantMap>

#include <functional>

namespace brimwell {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

// Urgency levels of the notification protocol: 1 normal, 2 critical.
constexpr uchar normalUrgency = 1;
constexpr uchar criticalUrgency = 2;

// A bus daemon answers in microseconds; a short bound keeps a broken one from freezing
// the main thread.
constexpr int busDaemonTimeoutMs = 2000;

// An error's own message, else its name (a bare error name is all some servers send).
std::string describe(const QDBusError& error) {
    return (error.message().isEmpty() ? error.name() : error.message()).toStdString();
}

// Takes the answer to one Notify call. The bus hands a call's own receiver its reply in one
// hop, in line with the NotificationClosed signals around it, so a banner closed right after
// it was replaced leaves the delivered list for good. (A watcher on the pending call can take
// two hops when the reply beats it, and a later close would then be undone by the reply.)
class NotifyReply : public QObject {
    Q_OBJECT
public:
    NotifyReply(std::function<void(uint)> onShown, Notifier::PostHandler done, QObject* parent)
        : QObject(parent), onShown_(std::move(onShown)), done_(std::move(done)) {}

public slots:
    void shown(uint id) {
        onShown_(id);
        if (done_) done_(std::nullopt);
        deleteLater();
    }
    // An error reply is the server's refusal: the banner is not shown.
    void failed(const QDBusError& error) {
        if (done_) done_(describe(error));
        deleteLater();
    }

private:
    std::function<void(uint)> onShown_;
    Notifier::PostHandler done_;
};

} // namespace

FreedesktopNotifier::FreedesktopNotifier(const QDBusConnection& connection, QString appIcon, QObject* parent)
    : QObject(parent), bus_(connection), appIcon_(std::move(appIcon)) {
    if (bus_.isConnected())
        bus_.connect(service, path, interface, QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
}

NotificationAuthorization FreedesktopNotifier::currentStatus() const { return learnStatus().authorization; }

Notifier::AuthorizationAnswer FreedesktopNotifier::learnStatus() const {
    // Without a bus nothing can show a banner; nothing was refused either.
    if (!bus_.isConnected()) return {NotificationAuthorization::noService, describe(bus_.lastError())};
    auto ask = [this](const QString& method, const QVariantList& args) {
        auto call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                   QStringLiteral("/org/freedesktop/DBus"),
                                                   QStringLiteral("org.freedesktop.DBus"), method);
        call.setArguments(args);
        return bus_.call(call, QDBus::Block, busDaemonTimeoutMs);
    };
    const auto owner = ask(QStringLiteral("NameHasOwner"), {service});
    if (owner.type() == QDBusMessage::ReplyMessage && !owner.arguments().isEmpty() && owner.arguments().first().toBool())
        return {NotificationAuthorization::authorized, std::nullopt};
    const auto activatable = ask(QStringLiteral("ListActivatableNames"), {});
    if (activatable.type() == QDBusMessage::ReplyMessage && !activatable.arguments().isEmpty() &&
        activatable.arguments().first().toStringList().contains(service))
        return {NotificationAuthorization::authorized, std::nullopt};
    // Denied only when the bus daemon said so; an unanswered question leaves it unknown.
    for (const auto* reply : {&owner, &activatable})
        if (reply->type() != QDBusMessage::ReplyMessage)
            return {NotificationAuthorization::denied, describe(QDBusError(*reply))};
    return {NotificationAuthorization::noService, std::nullopt};
}

void FreedesktopNotifier::requestAuthorization(RequestHandler done) {
    // The protocol has no permission to ask for: a server that is there may be used.
    done(learnStatus());
}

void FreedesktopNotifier::authorizationStatus(AuthorizationHandler done) { done(currentStatus()); }

void FreedesktopNotifier::post(const NotificationRequest& request, PostHandler done) {
    if (!bus_.isConnected()) {
        if (done) done(describe(bus_.lastError()));
        return;
    }
    uint replaces = 0;
    if (auto it = shown_.find(request.identifier); it != shown_.end()) replaces = it->second;
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(request.critical ? criticalUrgency : normalUrgency));
    auto call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    call.setArguments({QStringLiteral("Brimwell"), QVariant::fromValue(replaces), appIcon_,
                       QString::fromStdString(request.title), QString::fromStdString(request.body), QStringList(),
                       hints, QVariant::fromValue(-1)});
    auto* reply =
        new NotifyReply([this, identifier = request.identifier](uint id) { shown_[identifier] = id; }, done, this);
    if (!bus_.callWithCallback(call, reply, SLOT(shown(uint)), SLOT(failed(QDBusError)))) {
        reply->deleteLater();
        if (done) done(describe(bus_.lastError()));
    }
}

std::vector<std::string> FreedesktopNotifier::deliveredIdentifiers() const {
    std::vector<std::string> out;
    for (const auto& [identifier, id] : shown_) out.push_back(identifier);
    return out;
}

void FreedesktopNotifier::onClosed(uint id, uint /*reason*/) {
    for (auto it = shown_.begin(); it != shown_.end(); ++it) {
        if (it->second == id) {
            shown_.erase(it);
            return;
        }
    }
}

std::unique_ptr<Notifier> makeFreedesktopNotifier(const QDBusConnection& connection, const QString& appIcon) {
    return std::make_unique<FreedesktopNotifier>(connection, appIcon);
}

std::unique_ptr<Notifier> makeFreedesktopNotifier() {
    QString icon;
    if (const auto& bundle = AppBundle::main()) {
        if (const auto file = bundle->notificationIcon())
            icon = QUrl::fromLocalFile(QString::fromStdString(file->string())).toString();
    }
    return makeFreedesktopNotifier(QDBusConnection::sessionBus(), icon);
}

} // namespace brimwell

#include "FreedesktopNotifier.moc"
