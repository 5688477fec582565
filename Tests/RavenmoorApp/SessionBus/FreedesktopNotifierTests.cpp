// Notifications end to end on a real session bus, against the tests' own notification
// server (Support/NotificationServer.cpp), which records every call it receives. Run by
// Scripts/test inside dbus-run-session, which sets BRIMWELL_PRIVATE_SESSION_BUS; skipped
// elsewhere.
#include "RavenmoorApp/Shell/FreedesktopNotifier.hpp"
#include "RavenmoorApp/Shell/NotificationCoordinator.hpp"
#include "RavenmoorApp/Shell/UserDefaults.hpp"
#include "RavenmoorApp/Widgets/NotificationProbe.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/ShellTestMain.hpp"
#include "Support/Snapshots.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace brimwell {
namespace {

using namespace std::chrono_literals;
using testing::spinFor;
using testing::spinUntil;

const QString serverName = QStringLiteral("org.freedesktop.Notifications");
const Date t0 = Date::since1970(1'797'518'000);

bool serverOnBus() {
    auto* bus = QDBusConnection::sessionBus().interface();
    return bus && bus->isServiceRegistered(serverName).value();
}

class SessionBusTest : public ::testing::Test {
protected:
    testing::ScratchFolder scratch;
    std::filesystem::path record = scratch / "received.jsonl";
    QProcess server;

    void SetUp() override {
        // Only on the private bus Scripts/test starts: on a desktop's own bus these tests
        // would meet its real notification server.
        if (!std::getenv("BRIMWELL_PRIVATE_SESSION_BUS")) GTEST_SKIP() << "runs on the private bus of Scripts/test";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
        ASSERT_FALSE(serverOnBus()) << "another notification server owns the name";
    }
    void TearDown() override {
        if (server.state() != QProcess::NotRunning) {
            server.terminate();
            server.waitForFinished(5000);
        }
        spinUntil([] { return !serverOnBus(); }, 5s);
    }

    enum class Mode { show, refuse };

    void startServer(Mode mode = Mode::show) {
        QStringList args{QString::fromStdString(record.string())};
        if (mode == Mode::refuse) args << QStringLiteral("--refuse");
        server.start(QStringLiteral(BRIMWELL_TEST_NOTIFYD), args);
        ASSERT_TRUE(server.waitForStarted(5000));
        ASSERT_TRUE(spinUntil([] { return serverOnBus(); }, 10s)) << server.readAllStandardError().toStdString();
    }

    // Every Notify call the server received so far, in order.
    std::vector<nlohmann::json> received() const {
        std::vector<nlohmann::json> calls;
        std::istringstream lines(testing::readFile(record));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) calls.push_back(nlohmann::json::parse(line));
        return calls;
    }
    bool receivedCount(std::size_t n) {
        return spinUntil([&] { return received().size() >= n; }, 10s) && received().size() == n;
    }
};

// No server on the bus is no service, not a block: the answer says so without a failure,
// and posting does not hang.
TEST_F(SessionBusTest, WithoutAServerThereIsNoServiceAndPostingDoesNotHang) {
    FreedesktopNotifier notifier(QDBusConnection::sessionBus());
    std::optional<Notifier::AuthorizationAnswer> answer;
    notifier.requestAuthorization([&](const Notifier::AuthorizationAnswer& a) { answer = a; });
    ASSERT_TRUE(answer); // answered before the call returned
    EXPECT_EQ(answer->authorization, NotificationAuthorization::noService);
    EXPECT_EQ(answer->failure, std::nullopt);
    notifier.post({"vrx-test-1", "title", "body", false});
    spinFor(100ms);
    EXPECT_TRUE(notifier.deliveredIdentifiers().empty());
}

// The app's coordinator with no server: the settings window reads that no service runs, and
// a test banner sent anyway (the window's reading may be old) fails in the same words.
TEST_F(SessionBusTest, WithoutAServerTheSettingsWindowAndTheTestBannerSayNoServiceRuns) {
    UserDefaults defaults(scratch / "defaults.json");
    NotificationCoordinator coordinator(makeFreedesktopNotifier(), true, scratch / "notification-state.json", defaults);
    ASSERT_TRUE(spinUntil([&] { return coordinator.authorization() != NotificationAuthorization::notDetermined; }));
    EXPECT_EQ(coordinator.authorization(), NotificationAuthorization::noService);
    EXPECT_EQ(NotificationWords::permission(coordinator.authorization()), "No notification service is running");

    std::optional<std::optional<std::string>> failure;
    coordinator.sendTestNotification(t0, [&](const std::optional<std::string>& why) { failure = why; });
    ASSERT_TRUE(spinUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, "The test notification was not shown: no notification service is running.");

    // With a server the same test banner is shown and nothing is said.
    startServer();
    failure.reset();
    coordinator.sendTestNotification(t0, [&](const std::optional<std::string>& why) { failure = why; });
    ASSERT_TRUE(spinUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(*failure, std::nullopt);
    EXPECT_TRUE(receivedCount(1));
}

TEST_F(SessionBusTest, BannersReachTheServerWithTheirUrgency) {
    startServer();
    FreedesktopNotifier notifier(QDBusConnection::sessionBus());
    EXPECT_EQ(notifier.currentStatus(), NotificationAuthorization::authorized);
    notifier.post({"vrx-level-weeklyAll-90-1", "90% of your weekly limit used", "Resets in 2d.", false});
    notifier.post({"vrx-level-weeklyAll-99-1", "99% of your weekly limit used", "Resets in 2d.", true});
    ASSERT_TRUE(receivedCount(2));
    const auto calls = received();
    EXPECT_EQ(calls[0].at("appName"), "Brimwell");
    EXPECT_EQ(calls[0].at("summary"), "90% of your weekly limit used");
    EXPECT_EQ(calls[0].at("body"), "Resets in 2d.");
    EXPECT_EQ(calls[0].at("urgency"), 1);
    EXPECT_EQ(calls[0].at("replacesId"), 0);
    EXPECT_EQ(calls[1].at("urgency"), 2);
    EXPECT_NE(calls[0].at("id"), calls[1].at("id"));
}

TEST_F(SessionBusTest, ARepeatedIdentifierReplacesItsBannerAndAClosedOneLeavesTheDeliveredList) {
    startServer();
    FreedesktopNotifier notifier(QDBusConnection::sessionBus());
    notifier.post({"vrx-pace-100", "first", "", false});
    ASSERT_TRUE(spinUntil([&] { return notifier.deliveredIdentifiers().size() == 1; }));
    notifier.post({"vrx-pace-100", "second", "", false});
    ASSERT_TRUE(receivedCount(2));
    const auto calls = received();
    EXPECT_EQ(calls[1].at("replacesId"), calls[0].at("id"));
    EXPECT_EQ(notifier.deliveredIdentifiers(), std::vector<std::string>{"vrx-pace-100"});

    auto close = QDBusMessage::createMethodCall(serverName, "/org/freedesktop/Notifications", serverName,
                                                "CloseNotification");
    close.setArguments({QVariant::fromValue(calls[0].at("id").get<uint>())});
    QDBusConnection::sessionBus().call(close);
    ASSERT_TRUE(spinUntil([&] { return notifier.deliveredIdentifiers().empty(); }));

    notifier.post({"vrx-pace-100", "third", "", false});
    ASSERT_TRUE(receivedCount(3));
    EXPECT_EQ(received()[2].at("replacesId"), 0);
}

// A server that answers Notify with an error refuses the banner: the caller hears why, the
// banner is not among the delivered ones, and the probe says FAILED instead of posted.
TEST_F(SessionBusTest, ARefusedBannerIsNotDelivered) {
    startServer(Mode::refuse);
    FreedesktopNotifier notifier(QDBusConnection::sessionBus());
    std::optional<std::optional<std::string>> answer;
    notifier.post({"vrx-test-1", "title", "body", false}, [&](const auto& refusal) { answer = refusal; });
    ASSERT_TRUE(spinUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, "Notifications are turned off");
    EXPECT_TRUE(notifier.deliveredIdentifiers().empty());

    std::ostringstream out;
    QObject context;
    bool done = false;
    NotificationProbe::probe(notifier, out, t0, {1ms, 60ms}, &context, [&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_EQ(out.str(), "requestAuthorization granted=true\nauthorizationStatus=authorized\n"
                         "FAILED 90% session5h: Notifications are turned off\n"
                         "FAILED 95% weeklyAll: Notifications are turned off\n"
                         "FAILED 99% weeklyAll: Notifications are turned off\n"
                         "delivered and sitting in Notification Center: 0\n");
    EXPECT_TRUE(receivedCount(4));
}

// Without a bus there is no service to show banners, and a banner cannot be handed over:
// both say why.
TEST_F(SessionBusTest, WithoutABusThereIsNoServiceAndBannersAreRefused) {
    const auto broken = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/brimwell-bus"),
                                                      QStringLiteral("brimwell-no-bus"));
    ASSERT_FALSE(broken.isConnected());
    FreedesktopNotifier notifier(broken);
    std::optional<Notifier::AuthorizationAnswer> answer;
    notifier.requestAuthorization([&](const Notifier::AuthorizationAnswer& a) { answer = a; });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->authorization, NotificationAuthorization::noService);
    ASSERT_TRUE(answer->failure);
    EXPECT_FALSE(answer->failure->empty());
    std::optional<std::optional<std::string>> refusal;
    notifier.post({"vrx-test-1", "title", "body", false}, [&](const auto& why) { refusal = why; });
    ASSERT_TRUE(refusal && *refusal);
    EXPECT_FALSE((*refusal)->empty());
    QDBusConnection::disconnectFromBus(QStringLiteral("brimwell-no-bus"));
}

// The coordinator as the app builds it: its first pass, right after creation, reaches the
// desktop (the start-up race on the real bus).
TEST_F(SessionBusTest, TheFirstPassOfANewCoordinatorIsShown) {
    startServer();
    UserDefaults defaults(scratch / "defaults.json");
    NotificationCoordinator coordinator(makeFreedesktopNotifier(), true, scratch / "notification-state.json", defaults);
    coordinator.handle(testing::alertingSnapshot(t0, true, Severity::red, {{WindowKind::weeklyOpus, 0.93}}));
    EXPECT_EQ(coordinator.authorization(), NotificationAuthorization::authorized);
    ASSERT_TRUE(receivedCount(2));
    const auto calls = received();
    EXPECT_EQ(calls[0].at("summary"), "Weekly lockout in ~20h");
    EXPECT_EQ(calls[0].at("urgency"), 2);
    EXPECT_EQ(calls[1].at("summary"), "90% of your Opus weekly limit used");
    EXPECT_EQ(calls[1].at("urgency"), 1);
}

TEST_F(SessionBusTest, OutsideTheBundleNothingReachesTheServer) {
    startServer();
    UserDefaults defaults(scratch / "defaults.json");
    NotificationCoordinator coordinator(makeFreedesktopNotifier(), false, scratch / "notification-state.json", defaults);
    coordinator.handle(testing::alertingSnapshot(t0, true, Severity::red));
    spinFor(200ms);
    EXPECT_TRUE(received().empty());
    EXPECT_EQ(coordinator.authorization(), NotificationAuthorization::notDetermined);
}

} // namespace
} // namespace brimwell
