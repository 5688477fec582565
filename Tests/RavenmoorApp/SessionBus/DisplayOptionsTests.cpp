// The display options follow the desktop portal's contrast setting on a real session bus,
// against a stand-in portal registered by the test itself.
#include "RavenmoorApp/Shell/DisplayOptions.hpp"
#include "Support/ShellTestMain.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>

namespace brimwell {
namespace {

using namespace std::chrono_literals;

// org.freedesktop.portal.Settings with one setting, org.freedesktop.appearance contrast.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The value Read reports for the contrast key; the test expects 1 to turn increaseContrast on
    // as soon as options follow the bus.
    uint contrast = 1;

public slots:
    // Any other namespace or key gets an empty string, wrapped only once.
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        if (nameSpace == "org.freedesktop.appearance" && key == "contrast")
            return QDBusVariant(QVariant::fromValue(QDBusVariant(contrast))); // wrapped twice, as older portals do
        return QDBusVariant(QVariant(QString()));
    }

signals:
    // Never emitted from C++; ExportAllSignals publishes it, and the test sends matching messages
    // by hand on portalBus.
    void SettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);
};

TEST(DisplayOptionsOnTheBus, FollowsThePortalsContrastAndLeavesTransparencyAlone) {
    if (!std::getenv("BRIMWELL_PRIVATE_SESSION_BUS")) GTEST_SKIP() << "runs on the private bus of Scripts/test";
    // A separate named connection makes the fake portal a different bus peer from the one
    // DisplayOptions reads through sessionBus().
    auto portalBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-portal");
    ASSERT_TRUE(portalBus.isConnected());
    FakePortal portal;
    ASSERT_TRUE(portalBus.registerObject("/org/freedesktop/portal/desktop", &portal,
                                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
    ASSERT_TRUE(portalBus.registerService("org.freedesktop.portal.Desktop"));

    DisplayOptions options;
    // The spies exist before follow() so that the change from the first Read is counted too.
    QSignalSpy contrast(&options, &DisplayOptions::increaseContrastChanged);
    QSignalSpy transparency(&options, &DisplayOptions::reduceTransparencyChanged);
    options.follow(QDBusConnection::sessionBus());
    ASSERT_TRUE(testing::spinUntil([&] { return options.increaseContrast(); }));
    EXPECT_EQ(contrast.count(), 1);

    auto changed = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                              "SettingChanged");
    // Here the value is wrapped once, unlike Read's double wrapping, so both forms are exercised.
    changed << QString("org.freedesktop.appearance") << QString("contrast")
            << QVariant::fromValue(QDBusVariant(QVariant(uint(0))));
    ASSERT_TRUE(portalBus.send(changed));
    ASSERT_TRUE(testing::spinUntil([&] { return !options.increaseContrast(); }));
    EXPECT_EQ(contrast.count(), 2);

    // Another namespace's change reaches nobody.
    auto other = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                            "SettingChanged");
    other << QString("org.gnome.desktop.interface") << QString("contrast")
          << QVariant::fromValue(QDBusVariant(QVariant(uint(1))));
    // Send is not asserted, and nothing can be waited for, so a fixed 100 ms spin gives any wrong
    // delivery time to land before the counts are checked.
    portalBus.send(other);
    testing::spinFor(100ms);
    EXPECT_EQ(contrast.count(), 2);
    EXPECT_EQ(transparency.count(), 0);

    // Releasing the name and the named connection keeps later tests on the private bus free of
    // this portal.
    portalBus.unregisterService("org.freedesktop.portal.Desktop");
    QDBusConnection::disconnectFromBus("fake-portal");
}

} // namespace
} // namespace brimwell

#include "DisplayOptionsTests.moc"
