// The tray item against watchers of the test's own on a real session bus. Run by Scripts/test
// inside dbus-run-session, which sets BRIMWELL_PRIVATE_SESSION_BUS; skipped elsewhere.
#include "RavenmoorApp/Shell/StatusNotifierItem.hpp"
#include "Support/ShellTestMain.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdlib>

namespace brimwell {
namespace {

using namespace std::chrono_literals;
using testing::spinUntil;

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");

// A watcher on a connection of its own that records the items registered with it. It lets
// another watcher take its name over, or takes the name over itself, as panels do. It
// answers nothing else: the item takes a watcher that cannot say whether a host is there as
// shown.
class Watcher : public QDBusVirtualObject {
public:
    explicit Watcher(const QString& connectionName)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {}
    ~Watcher() override {
        bus_.unregisterService(watcherName);
        bus_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(bus_.name());
    }

    bool take(QDBusConnectionInterface::ServiceQueueOptions queue) {
        if (!bus_.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), this)) return false;
        const auto reply =
            bus_.interface()->registerService(watcherName, queue, QDBusConnectionInterface::AllowReplacement);
        return reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered;
    }

    const QStringList& items() const { return items_; }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QStringLiteral("RegisterStatusNotifierItem") || message.arguments().isEmpty())
            return false;
        items_.append(message.arguments().first().toString());
        connection.send(message.createReply());
        return true;
    }

private:
    QDBusConnection bus_;
    QStringList items_;
};

TEST(StatusNotifierItemOnBus, RegistersAgainWithAWatcherThatTakesTheNameOver) {
    if (!std::getenv("BRIMWELL_PRIVATE_SESSION_BUS")) GTEST_SKIP() << "runs on the private bus of Scripts/test";
    Watcher first(QStringLiteral("first-watcher"));
    ASSERT_TRUE(first.take(QDBusConnectionInterface::DontQueueService));
    StatusNotifierItem item(QDBusConnection::sessionBus());
    item.start();
    ASSERT_TRUE(spinUntil([&] { return item.hostState() == StatusNotifierItem::HostState::shown; }, 10s));
    EXPECT_EQ(first.items(), QStringList{item.serviceName()});

    // The name changes hands without a moment unowned: the new watcher must still hear of it.
    Watcher second(QStringLiteral("second-watcher"));
    ASSERT_TRUE(second.take(QDBusConnectionInterface::ReplaceExistingService));
    EXPECT_TRUE(spinUntil([&] { return !second.items().isEmpty(); }, 10s)) << "the item did not register again";
    EXPECT_EQ(second.items(), QStringList{item.serviceName()});
    EXPECT_EQ(item.hostState(), StatusNotifierItem::HostState::shown);
}

} // namespace
} // namespace brimwell
