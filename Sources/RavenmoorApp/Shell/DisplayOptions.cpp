#include "RavenmoorApp/Shell/DisplayOptions.hpp"

#include "RavenmoorApp/Shell/DesktopPortal.hpp"

#include <QDBusConnection>
#include <QDBusMessage>

namespace brimwell {

namespace {

const QString contrastKey = QStringLiteral("contrast");

} // namespace

DisplayOptions::DisplayOptions(QObject* parent) : QObject(parent) {}

DisplayOptions& DisplayOptions::shared() {
    static DisplayOptions* instance = [] {
        auto* options = new DisplayOptions; // lives to the process's end
        options->follow(QDBusConnection::sessionBus());
        return options;
    }();
    return *instance;
}

void DisplayOptions::apply(DisplayFlags reading) {
    const DisplayFlags old = flags_;
    flags_ = reading;
    if (old.reduceTransparency != reading.reduceTransparency) emit reduceTransparencyChanged();
    if (old.increaseContrast != reading.increaseContrast) emit increaseContrastChanged();
}

void DisplayOptions::follow(const QDBusConnection& connection) {
    auto bus = connection;
    if (!bus.isConnected()) return;
    bus.connect(DesktopPortal::service, DesktopPortal::path, DesktopPortal::settingsInterface,
                QStringLiteral("SettingChanged"), this, SLOT(onPortalSettingChanged(QDBusMessage)));
    // The answer comes to a slot of ours in line with SettingChanged, so a change that
    // follows the answer is never overtaken by it (a pending-call watcher can lag one hop).
    bus.callWithCallback(DesktopPortal::readCall(DesktopPortal::appearanceNamespace, contrastKey), this, SLOT(onPortalRead(QDBusMessage)));
}

void DisplayOptions::onPortalRead(const QDBusMessage& reply) {
    if (!reply.arguments().isEmpty())
        apply({flags_.reduceTransparency, DesktopPortal::unwrap(reply.arguments().first()).toUInt() == 1});
}

void DisplayOptions::onPortalSettingChanged(const QDBusMessage& message) {
    const auto args = message.arguments();
    if (args.size() != 3 || args[0].toString() != DesktopPortal::appearanceNamespace || args[1].toString() != contrastKey) return;
    apply({flags_.reduceTransparency, DesktopPortal::unwrap(args[2]).toUInt() == 1});
}

} // namespace brimwell
