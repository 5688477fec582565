#include "RavenmoorApp/Shell/SingleInstance.hpp"

#include <QCryptographicHash>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusReply>

#include <system_error>

namespace brimwell {
namespace {

const QString objectPath = QStringLiteral("/io/brimwell/Brimwell");
const QString interfaceName = QStringLiteral("io.brimwell.Brimwell");

QString word(SingleInstance::Shown shown) {
    return shown == SingleInstance::Shown::popover ? QStringLiteral("popover") : QStringLiteral("window");
}

// Errors that mean the owner went away between the name's refusal and the call: the name is
// free again, so this start may take it.
bool ownerLeft(const QDBusError& error) {
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoReply:
    case QDBusError::Disconnected: return true;
    default: return error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
    }
}

} // namespace

SingleInstance::SingleInstance(const QDBusConnection& bus, const std::filesystem::path& home, QObject* parent)
    : QObject(parent), bus_(bus), name_(busName(home)) {}

SingleInstance::~SingleInstance() {
    if (ownsName_) bus_.unregisterService(name_);
    if (exported_) bus_.unregisterObject(objectPath);
}

QString SingleInstance::busName(const std::filesystem::path& home) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(home, error);
    if (error) canonical = home;
    canonical = canonical.lexically_normal();
    // "/home/ana/" is "/home/ana".
    if (!canonical.has_filename() && canonical.has_relative_path()) canonical = canonical.parent_path();
    const std::string text = canonical.string();
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(text.data(), static_cast<qsizetype>(text.size())), QCryptographicHash::Sha256);
    return QStringLiteral("io.brimwell.Brimwell.home_") + QString::fromLatin1(digest.toHex().left(32));
}

std::string SingleInstance::handOverLine(Shown shown) {
    return "Brimwell is already running; its " + word(shown).toStdString() + " was shown.";
}

SingleInstance::Claim SingleInstance::claim(int answerWithinMs) {
    QDBusConnectionInterface* daemon = bus_.isConnected() ? bus_.interface() : nullptr;
    if (!daemon) return {};
    // The object is there before the name, so a start that finds the name can call it at once.
    if (!bus_.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots)) return {};
    exported_ = true;
    QString why;
    // Two rounds: an owner that quits between the refusal and the call frees the name.
    for (int round = 0; round < 2; ++round) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> taken = daemon->registerService(
            name_, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        // A bus that will not say who owns the name cannot keep two starts apart: run.
        if (!taken.isValid()) return {};
        if (taken.value() == QDBusConnectionInterface::ServiceRegistered) {
            ownsName_ = true;
            return {};
        }
        const QDBusReply<QString> owner = daemon->serviceOwner(name_);
        const QDBusMessage call = QDBusMessage::createMethodCall(name_, objectPath, interfaceName, QStringLiteral("Show"));
        // With the event loop running while it waits, so the app that answers may live in this
        // process too (as in the tests).
        const QDBusMessage reply = bus_.call(call, QDBus::BlockWithGui, answerWithinMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            const bool window = !reply.arguments().isEmpty() && reply.arguments().first().toString() == word(Shown::window);
            return {Claim::Outcome::handedOver, handOverLine(window ? Shown::window : Shown::popover)};
        }
        const QDBusError error(reply);
        why = error.message().isEmpty() ? error.name() : error.message();
        if (!ownerLeft(error)) break;
        // A call that ran out of time comes back as NoReply too, while its owner still runs:
        // asked again, a busy app would wait out the time twice and then show itself twice.
        if (owner.isValid() && daemon->serviceOwner(name_).value() == owner.value()) break;
    }
    return {Claim::Outcome::unanswered,
            "Brimwell is already running for this home folder but did not answer: " + why.toStdString()};
}

void SingleInstance::setPresenter(std::function<Shown()> presenter) {
    present_ = std::move(presenter);
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (const auto& request : waiting) bus_.send(request.createReply(present()));
}

QString SingleInstance::Show() {
    if (present_) return present();
    // Asked before the windows exist: answered once they do.
    setDelayedReply(true);
    waiting_.push_back(message());
    return {};
}

QString SingleInstance::present() { return word(present_()); }

} // namespace brimwell
