#include "RavenmoorApp/Widgets/TrayItem.hpp"

#include "RavenmoorApp/Paint/MeterArt.hpp"

#include "Support/TrayPictures.hpp"
#include "WidgetTestSupport.hpp"

#include <QDBusConnection>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

#include <gtest/gtest.h>

namespace brimwell {
namespace {

UsageSnapshot withSessionMeter(double used, double elapsed, bool anchored, Date now = testing::fixedNow()) {
    UsageSnapshot s = UsageSnapshot::warmingUp(now);
    WindowState w;
    w.kind = WindowKind::session5h;
    w.used = used;
    w.elapsedFraction = elapsed;
    w.confidence.anchored = anchored;
    w.resetsAt = now + 9000;
    s.meters = {w};
    return s;
}

// Not on any bus: the item keeps its pictures and tool tip without a panel to send them to.
QDBusConnection noBus() { return QDBusConnection(QStringLiteral("brimwell-no-bus")); }

TEST(TrayItem, PublishesWidePicturesAtEveryPanelHeight) {
    TrayItem tray(noBus());
    for (const auto& snapshot : {withSessionMeter(0.62, 0.5, true), withSessionMeter(0, 0, false)}) {
        tray.setSnapshot(snapshot);
        const SniPixmaps& pictures = tray.statusNotifierItem().icon();
        ASSERT_EQ(pictures.size(), static_cast<qsizetype>(MeterLayout::trayPixelHeights.size()));
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            EXPECT_EQ(pictures[i].height, MeterLayout::trayPixelHeights[static_cast<std::size_t>(i)]);
            EXPECT_EQ(testing::meterLayoutProblem(testing::imageOf(pictures[i])), "") << pictures[i].height;
        }
    }
}

TEST(TrayItem, OneAndTwoPixelsPerPointAreTheImagesOwnSize) {
    TrayItem tray(noBus());
    tray.setSnapshot(withSessionMeter(0.62, 0.5, true));
    const SniPixmaps& pictures = tray.statusNotifierItem().icon();
    const auto at = [&](int height) {
        for (const auto& p : pictures)
            if (p.height == height) return p;
        return SniPixmap{};
    };
    const SniPixmap one = at(18), two = at(36);
    ASSERT_GT(one.width, 0);
    // Twice the points, to within the one column each rounds up.
    EXPECT_NEAR(two.width, 2 * one.width, 2);
    // The amber token fill: the bar's left at mid-height, in both.
    const QColor amber = MeterArt::paceColor(Severity::amber);
    EXPECT_TRUE(testing::colorNear(testing::imageOf(one).pixelColor(5, 9), amber, 3));
    EXPECT_TRUE(testing::colorNear(testing::imageOf(two).pixelColor(10, 18), amber, 3));
}

TEST(TrayItem, RedrawsOnlyWhenTheMeterChangesAndSaysTheReading) {
    TrayItem tray(noBus());
    tray.setSnapshot(withSessionMeter(0.62, 0.5, true));
    const int drawn = tray.drawCount();
    const SniPixmaps before = tray.statusNotifierItem().icon();
    // A later pass with the same reading: a new snapshot, the same meter.
    tray.setSnapshot(withSessionMeter(0.62, 0.5, true, testing::fixedNow() + 30));
    EXPECT_EQ(tray.drawCount(), drawn);
    EXPECT_EQ(tray.statusNotifierItem().icon(), before);

    EXPECT_EQ(tray.statusNotifierItem().toolTip().title, "Brimwell");
    EXPECT_EQ(tray.statusNotifierItem().toolTip().description,
              "Burn rate 1.2 times, Over pace\n62% of tokens spent against 50% of the window");

    tray.setSnapshot(withSessionMeter(0.9, 0.5, true));
    EXPECT_EQ(tray.drawCount(), drawn + 1);
    EXPECT_NE(tray.statusNotifierItem().icon(), before);
    EXPECT_EQ(tray.statusNotifierItem().toolTip().description,
              "Burn rate 1.8 times, Overusing\n90% of tokens spent against 50% of the window");
}

// At a rounding edge the shares round alike but the rate's words do not: the picture follows
// the words (as the tool tip does), so it is drawn again, and in the tool tip's colour.
TEST(TrayItem, ARateThatTipsOverTheEdgeIsDrawnAgain) {
    TrayItem tray(noBus());
    tray.setSnapshot(withSessionMeter(0.63, 0.6000004, true)); // 1.0×, on pace
    const int drawn = tray.drawCount();
    tray.setSnapshot(withSessionMeter(0.6300004, 0.6, true)); // 1.1×, over pace
    EXPECT_EQ(tray.drawCount(), drawn + 1);
    EXPECT_TRUE(tray.statusNotifierItem().toolTip().description.startsWith("Burn rate 1.1 times, Over pace"));
    const SniPixmap& one = tray.statusNotifierItem().icon()[1];
    ASSERT_EQ(one.height, 18);
    const QColor amber = MeterArt::paceColor(Severity::amber);
    EXPECT_TRUE(testing::colorNear(testing::imageOf(one).pixelColor(5, 9), amber, 3)); // the token fill
}

// Without a limit reading the tool tip names what would give one, by the helper's state.
TEST(TrayItem, ToolTipWithoutALimitReadingFollowsTheHelper) {
    TrayItem tray(noBus());
    tray.setSnapshot(withSessionMeter(0.4, 0.5, false));
    EXPECT_EQ(tray.statusNotifierItem().toolTip().description,
              "No limit reading from Claude Code's status line yet\nInstall its helper in Settings");
    tray.setInstallState(StatusLineInstaller::State::installed);
    EXPECT_EQ(tray.statusNotifierItem().toolTip().description,
              "No limit reading from Claude Code's status line yet\nRun a Claude Code session to get one");
}

// Hosts that load by name get the 32-pixel picture as a file; a new picture gets a new
// file and the old one goes, and so does the last one with the item.
TEST(TrayItem, GivesHostsThatLoadByNameAPictureFile) {
    QString first, second;
    {
        TrayItem tray(noBus());
        tray.setSnapshot(withSessionMeter(0.62, 0.5, true));
        first = tray.statusNotifierItem().iconName();
        ASSERT_TRUE(QFileInfo(first).isAbsolute()) << first.toStdString();
        const QImage file(first);
        ASSERT_EQ(file.height(), TrayItem::pictureFileHeight);
        EXPECT_EQ(testing::meterLayoutProblem(file), "");

        tray.setSnapshot(withSessionMeter(0.62, 0.5, true, testing::fixedNow() + 30)); // same picture
        EXPECT_EQ(tray.statusNotifierItem().iconName(), first);
        tray.setSnapshot(withSessionMeter(0.9, 0.5, true));
        second = tray.statusNotifierItem().iconName();
        EXPECT_NE(second, first);
        EXPECT_FALSE(QFileInfo::exists(first));
        EXPECT_TRUE(QFileInfo::exists(second));
    }
    EXPECT_FALSE(QFileInfo::exists(second));
}

// A run that was killed could not remove its file; the next item does, but never the file
// of a process that still runs.
TEST(TrayItem, RemovesPictureFilesOfRunsThatAreGone) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    ASSERT_FALSE(folder.isEmpty());
    const auto fileOf = [&](long long pid) { return QStringLiteral("%1/brimwell-meter-%2-7.png").arg(folder).arg(pid); };
    const QString gone = fileOf(2147483647); // above any pid the kernel hands out
    const QString running = fileOf(getppid());
    for (const QString& file : {gone, running}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << file.toStdString();
    }
    { TrayItem tray(noBus()); }
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_TRUE(QFileInfo::exists(running));
    QFile::remove(gone);
    QFile::remove(running);
}

} // namespace
} // namespace brimwell
