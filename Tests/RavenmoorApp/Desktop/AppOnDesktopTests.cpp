// The real Brimwell from its bundle on an X server, used as a person would: its tray item
// registers with the tests' tray host, activating it opens the popover, the gear opens the
// settings window, and its button installs the status-line helper into Claude Code's
// settings.json of a scratch home folder and removes it again. Screenshots of each step go
// to <build>/ui-tests/. Needs Xvfb and the private session bus of Scripts/test.
#include "RavenmoorApp/Widgets/NowView.hpp"
#include "RavenmoorApp/Widgets/SettingsView.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/ShellTestMain.hpp"
#include "Support/TrayPictures.hpp"
#include "TrayHost.hpp"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

namespace brimwell {
namespace {

using namespace std::chrono_literals;
using testing::spinFor;
using testing::spinUntil;

namespace fs = std::filesystem;

struct WindowBox {
    int x = 0, y = 0, width = 0, height = 0;
};

// Runs xdotool with `arguments`; its standard output, or none when it failed.
std::optional<QString> xdotool(const QStringList& arguments) {
    QProcess run;
    run.start(QStringLiteral("xdotool"), arguments);
    if (!run.waitForFinished(10000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) return {};
    return QString::fromUtf8(run.readAllStandardOutput());
}

// The first visible window whose name matches `pattern`, with its place on the screen.
std::optional<WindowBox> findWindow(const QString& pattern) {
    const auto ids = xdotool({"search", "--onlyvisible", "--name", pattern});
    if (!ids || ids->trimmed().isEmpty()) return {};
    const QString id = ids->split('\n', Qt::SkipEmptyParts).first();
    const auto shell = xdotool({"getwindowgeometry", "--shell", id});
    if (!shell) return {};
    WindowBox box;
    for (const QString& line : shell->split('\n', Qt::SkipEmptyParts)) {
        const auto parts = line.split('=');
        if (parts.size() != 2) continue;
        if (parts[0] == "X") box.x = parts[1].toInt();
        if (parts[0] == "Y") box.y = parts[1].toInt();
        if (parts[0] == "WIDTH") box.width = parts[1].toInt();
        if (parts[0] == "HEIGHT") box.height = parts[1].toInt();
    }
    return box;
}

// The sizes of the icons in a window's _NET_WM_ICON, as "WxH" texts, read with xprop.
QStringList windowIconSizes(const QString& pattern) {
    const auto ids = xdotool({"search", "--onlyvisible", "--name", pattern});
    if (!ids || ids->trimmed().isEmpty()) return {};
    QProcess run;
    run.start(QStringLiteral("xprop"), {"-id", ids->split('\n', Qt::SkipEmptyParts).first(), "-len", "100000000",
                                        "-notype", "_NET_WM_ICON"});
    if (!run.waitForFinished(30000)) return {};
    // xprop prints each icon as "Icon (W x H):" followed by its pixels drawn as text.
    QStringList sizes;
    static const QRegularExpression header(QStringLiteral("Icon \\((\\d+) x (\\d+)\\)"));
    auto it = header.globalMatch(QString::fromUtf8(run.readAllStandardOutput()));
    while (it.hasNext()) {
        const auto m = it.next();
        sizes << m.captured(1) + "x" + m.captured(2);
    }
    return sizes;
}

bool clickAt(QPoint point) {
    // Arrive from elsewhere, as a hand would: a press without a move is not always taken.
    if (!xdotool({"mousemove", QString::number(point.x() + 40), QString::number(point.y() + 40)})) return false;
    spinFor(std::chrono::milliseconds(100));
    if (!xdotool({"mousemove", QString::number(point.x()), QString::number(point.y())})) return false;
    spinFor(std::chrono::milliseconds(150)); // the app sees the pointer arrive before the press
    return xdotool({"click", "1"}).has_value();
}

// Saves `image` as <build>/ui-tests/<name>.png.
void savePicture(const QImage& image, const std::string& name) {
    const fs::path folder = fs::path(BRIMWELL_BINARY_DIR) / "ui-tests";
    fs::create_directories(folder);
    image.save(QString::fromStdString((folder / (name + ".png")).string()));
}

QImage screenshot(const std::string& name) {
    QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    savePicture(image, name);
    return image;
}

// True when the part of `image` inside `box` is drawn (not the black of the bare screen).
bool drawnIn(const QImage& image, const WindowBox& box) {
    int lit = 0;
    for (int y = box.y; y < box.y + box.height; y += 7)
        for (int x = box.x; x < box.x + box.width; x += 7)
            if (image.valid(x, y) && image.pixelColor(x, y).lightness() > 12) ++lit;
    return lit > 50;
}

// Where a widget's centre sits inside its window, measured on a copy of the view laid out
// by this process on the same X server, fonts and style as the app.
QPoint centreIn(QWidget& window, QWidget& widget) {
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    return widget.mapTo(&window, widget.rect().center());
}

class AppOnDesktop : public ::testing::Test {
protected:
    testing::ScratchFolder home;
    testing::TrayHost tray;
    QProcess notifyd;
    QProcess app;

    void SetUp() override {
        if (!std::getenv("BRIMWELL_DESKTOP_TESTS")) GTEST_SKIP() << "runs in the Xvfb session of Scripts/test";
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    }
    // The app's environment: the scratch home as its home and config folder, on this X server,
    // under no named desktop.
    QProcessEnvironment appEnvironment() const { return appEnvironment(home.path()); }
    QProcessEnvironment appEnvironment(const fs::path& homeFolder) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(homeFolder.string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((homeFolder / ".config").string()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("XDG_CURRENT_DESKTOP");
        return env;
    }
    // Starts the bundle again with `env` and waits for it to end; its standard output.
    static std::optional<QString> startAgain(const QProcessEnvironment& env, const QStringList& arguments = {}) {
        QProcess again;
        again.setProcessEnvironment(env);
        again.start(QString::fromStdString(bundlePath().string()), arguments);
        if (!again.waitForFinished(30000)) {
            again.kill();
            again.waitForFinished(2000);
            ADD_FAILURE() << "the second start did not end";
            return std::nullopt;
        }
        EXPECT_EQ(again.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(again.exitCode(), 0) << again.readAllStandardError().toStdString();
        return QString::fromUtf8(again.readAllStandardOutput());
    }
    static fs::path bundlePath() {
        return fs::path(BRIMWELL_BINARY_DIR) / "Brimwell.app" / "Contents" / "MacOS" / "Brimwell";
    }
    void TearDown() override {
        for (QProcess* p : {&app, &notifyd}) {
            if (p->state() == QProcess::NotRunning) continue;
            p->terminate();
            if (!p->waitForFinished(5000)) p->kill();
            p->waitForFinished(2000);
        }
        if (::testing::Test::HasFailure()) {
            std::cerr << "app output:\n" << app.readAllStandardError().toStdString() << '\n';
        }
    }
};

TEST_F(AppOnDesktop, TrayPopoverAndSettingsInstallAndRemoveTheHelper) {
    const fs::path bundle = fs::path(BRIMWELL_BINARY_DIR) / "Brimwell.app" / "Contents" / "MacOS" / "Brimwell";
    ASSERT_TRUE(fs::exists(bundle)) << bundle << " is missing: Scripts/make-app lays out the bundle";

    // A home folder with a short Claude Code log of the last hour and nothing else.
    std::string log;
    for (int minutesAgo : {50, 20}) {
        const std::string id = std::to_string(minutesAgo);
        const QString at = QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo).toString(Qt::ISODate);
        log += R"({"type":"assistant","sessionId":"s1","timestamp":")" + at.toStdString() + R"(","requestId":"req_)" +
               id + R"(","message":{"id":"msg_)" + id +
               R"(","model":"claude-opus-4-6","usage":{"input_tokens":40,"output_tokens":900,)"
               R"("cache_creation_input_tokens":5000,"cache_read_input_tokens":60000}}})"
               "\n";
    }
    testing::writeFile(home / ".claude" / "projects" / "-home-dev-demo" / "s1.jsonl", log);

    ASSERT_TRUE(tray.start()) << "the tray host could not own org.kde.StatusNotifierWatcher";
    notifyd.start(QStringLiteral(BRIMWELL_TEST_NOTIFYD), {QString::fromStdString((home / "banners.jsonl").string())});
    ASSERT_TRUE(notifyd.waitForStarted(5000));

    app.setProcessEnvironment(appEnvironment());
    app.setProcessChannelMode(QProcess::SeparateChannels);
    app.start(QString::fromStdString(bundle.string()), {});
    ASSERT_TRUE(app.waitForStarted(10000));

    // The tray item registers, and activating it opens the popover.
    ASSERT_TRUE(spinUntil([&] { return !tray.items().isEmpty(); }, 30s)) << "no tray item registered";
    ASSERT_TRUE(tray.activateFirstItem(640, 12));
    std::optional<WindowBox> popover;
    ASSERT_TRUE(spinUntil([&] { return (popover = findWindow(QStringLiteral("^Brimwell$"))).has_value(); }, 15s))
        << "the popover did not open";
    EXPECT_EQ(popover->width, NowView::fixedWidth);
    // The first pass reads the logs and the popover grows to its cards; wait until it stays.
    int steady = 0;
    for (int tries = 0; tries < 60 && steady < 4; ++tries) {
        spinFor(250ms);
        const auto now = findWindow(QStringLiteral("^Brimwell$"));
        ASSERT_TRUE(now) << "the popover closed";
        steady = (now->height == popover->height && now->y == popover->y) ? steady + 1 : 0;
        popover = now;
    }
    EXPECT_TRUE(drawnIn(screenshot("app-popover"), *popover));
    // Every window carries the app icon at each size of its icon set.
    EXPECT_EQ(windowIconSizes(QStringLiteral("^Brimwell$")).join(' ').toStdString(),
              "16x16 32x32 64x64 128x128 256x256 512x512 1024x1024");

    // The gear in the popover's footer opens the settings window.
    NowView localPopover;
    const QPoint gear = centreIn(localPopover, *localPopover.settingsButton());
    const QPoint fromBottomRight(localPopover.width() - gear.x(), localPopover.height() - gear.y());
    ASSERT_TRUE(clickAt(QPoint(popover->x + popover->width - fromBottomRight.x(),
                               popover->y + popover->height - fromBottomRight.y())));
    std::optional<WindowBox> settings;
    ASSERT_TRUE(spinUntil([&] { return (settings = findWindow(QStringLiteral("Settings$"))).has_value(); }, 15s))
        << "the settings window did not open";
    EXPECT_EQ(settings->width, 460);
    EXPECT_EQ(settings->height, 560);
    EXPECT_EQ(windowIconSizes(QStringLiteral("Settings$")).join(' ').toStdString(),
              "16x16 32x32 64x64 128x128 256x256 512x512 1024x1024");

    // Its helper button installs the helper into the scratch home's settings.json ...
    SettingsView localSettings;
    const QPoint button = centreIn(localSettings, *localSettings.helperButton());

    const fs::path claudeSettings = home / ".claude" / "settings.json";
    ASSERT_TRUE(clickAt(QPoint(settings->x + button.x(), settings->y + button.y())));
    ASSERT_TRUE(spinUntil(
        [&] { return testing::readFile(claudeSettings).find("brimwell-statusline") != std::string::npos; }, 15s))
        << "settings.json: " << testing::readFile(claudeSettings);
    spinFor(500ms);
    EXPECT_TRUE(drawnIn(screenshot("app-settings-installed"), *settings));
    EXPECT_TRUE(fs::exists(home / "Library" / "Application Support" / "Brimwell" / "bin" / "brimwell-statusline"));

    // ... and the same button, now "Remove helper", takes it out again.
    localSettings.setState({StatusLineInstaller::State::installed, std::nullopt, NotificationAuthorization::authorized,
                            true, AppearancePreference::system});
    const QPoint removeButton = centreIn(localSettings, *localSettings.helperButton());
    ASSERT_TRUE(clickAt(QPoint(settings->x + removeButton.x(), settings->y + removeButton.y())));
    const bool removed =
        spinUntil([&] { return testing::readFile(claudeSettings).find("statusLine") == std::string::npos; }, 15s);
    spinFor(500ms);
    screenshot("app-settings-removed");
    ASSERT_TRUE(removed) << "settings.json: " << testing::readFile(claudeSettings);
    EXPECT_EQ(app.state(), QProcess::Running);
}

// Starting Brimwell while it runs for the same home folder shows the running one's popover
// and ends with one line; no second tray item comes up. A start with another home on the
// same bus is an app of its own, and a developer option runs beside the app as ever.
TEST_F(AppOnDesktop, ASecondStartShowsTheFirstAndEnds) {
    ASSERT_TRUE(fs::exists(bundlePath()));
    ASSERT_TRUE(tray.start());
    app.setProcessEnvironment(appEnvironment());
    app.start(QString::fromStdString(bundlePath().string()), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    ASSERT_TRUE(spinUntil([&] { return !tray.items().isEmpty(); }, 30s)) << "no tray item registered";
    spinFor(500ms);
    ASSERT_FALSE(findWindow(QStringLiteral("^Brimwell$"))) << "the popover is open before anyone asked";

    const auto said = startAgain(appEnvironment());
    ASSERT_TRUE(said);
    EXPECT_EQ(said->toStdString(), "Brimwell is already running; its popover was shown.\n");
    std::optional<WindowBox> popover;
    ASSERT_TRUE(spinUntil([&] { return (popover = findWindow(QStringLiteral("^Brimwell$"))).has_value(); }, 15s))
        << "the running app did not show its popover";
    EXPECT_EQ(popover->width, NowView::fixedWidth);
    spinFor(1s);
    EXPECT_TRUE(drawnIn(screenshot("app-second-start"), *popover));
    EXPECT_EQ(tray.items().size(), 1) << tray.items().join(' ').toStdString();

    // Asked again while the popover is open, it stays open.
    const auto saidAgain = startAgain(appEnvironment());
    ASSERT_TRUE(saidAgain);
    EXPECT_EQ(saidAgain->toStdString(), "Brimwell is already running; its popover was shown.\n");
    spinFor(500ms);
    EXPECT_TRUE(findWindow(QStringLiteral("^Brimwell$")).has_value());

    // A developer option beside the running app does its work and ends.
    const fs::path strip = home / "meter.png";
    const auto dumped = startAgain(appEnvironment(), {"--dump-meter", QString::fromStdString(strip.string())});
    ASSERT_TRUE(dumped);
    EXPECT_TRUE(fs::exists(strip)) << dumped->toStdString();

    // Another home on the same bus is another app, with its own tray item.
    testing::ScratchFolder otherHome;
    QProcess other;
    other.setProcessEnvironment(appEnvironment(otherHome.path()));
    other.start(QString::fromStdString(bundlePath().string()), {});
    ASSERT_TRUE(other.waitForStarted(10000));
    EXPECT_TRUE(spinUntil([&] { return tray.items().size() == 2; }, 30s)) << tray.items().join(' ').toStdString();
    EXPECT_EQ(other.state(), QProcess::Running);
    other.terminate();
    if (!other.waitForFinished(5000)) other.kill();
    other.waitForFinished(2000);
    EXPECT_EQ(app.state(), QProcess::Running);
}

// The meter in the panel: wide pictures, capsule at the left and rate at the right, at one
// and two pixels per point and at the usual panel icon heights, with the meter's words as
// tool tip; passes that leave the meter as it was send nothing; a panel that goes away
// brings the popover back as a window. The pictures go to <build>/ui-tests/, alone and on
// a dark and a light panel.
TEST_F(AppOnDesktop, TrayMeterIsAWidePictureSentOnlyWhenItChanges) {
    const fs::path bundle = fs::path(BRIMWELL_BINARY_DIR) / "Brimwell.app" / "Contents" / "MacOS" / "Brimwell";
    ASSERT_TRUE(fs::exists(bundle));
    ASSERT_TRUE(tray.start());
    // The demo reading holds the 5-hour window at 34 % spent, halfway through, at every pass.
    QProcessEnvironment env = appEnvironment();
    env.insert("VRX_DEMO_GAUGE", "1");
    app.setProcessEnvironment(env);
    app.start(QString::fromStdString(bundle.string()), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    ASSERT_TRUE(spinUntil([&] { return !tray.items().isEmpty(); }, 30s)) << "no tray item registered";

    const fs::path support = home / "Library" / "Application Support" / "Brimwell";
    const fs::path state = support / "notification-state.json";
    ASSERT_TRUE(spinUntil([&] { return fs::exists(state); }, 30s)) << "no refresh pass ended";
    std::optional<SniToolTip> tip;
    ASSERT_TRUE(spinUntil(
        [&] { return (tip = tray.firstItemToolTip()) && tip->description.startsWith("Burn rate"); }, 30s))
        << "tool tip: " << (tip ? tip->description.toStdString() : "none");
    EXPECT_EQ(tip->title, "Brimwell");
    EXPECT_EQ(tip->description, "Burn rate 0.7 times, Under pace\n34% of tokens spent against 50% of the window");

    const auto pictures = tray.firstItemIcon();
    ASSERT_TRUE(pictures);
    QList<int> heights;
    for (const SniPixmap& pixmap : *pictures) {
        heights << pixmap.height;
        const QImage picture = testing::imageOf(pixmap);
        EXPECT_EQ(testing::meterLayoutProblem(picture), "") << pixmap.width << "x" << pixmap.height;
        const std::string name = "tray-" + std::to_string(pixmap.height) + "px";
        savePicture(picture, name);
        savePicture(testing::onPanel(picture, QColor(0x1e, 0x1f, 0x22)), name + "-dark-panel");
        savePicture(testing::onPanel(picture, QColor(0xf2, 0xf2, 0xf4)), name + "-light-panel");
        std::cout << "tray picture " << pixmap.width << " x " << pixmap.height << '\n';
    }
    EXPECT_TRUE(heights.contains(18) && heights.contains(36)) << "the image's own 18 points at 1x and 2x";
    // Hosts that load by name find the 32-pixel picture as a file.
    const auto iconName = tray.firstItemIconName();
    ASSERT_TRUE(iconName);
    const QImage file(*iconName);
    EXPECT_EQ(testing::meterLayoutProblem(file), "") << iconName->toStdString();
    EXPECT_EQ(file.height(), 32);

    // Ten idle passes, each woken by a new entry in the support folder (the watcher waits
    // 0.2 s, a pass over these logs takes a fraction of a second; an idle pass leaves no
    // file behind to wait for): the meter stays, so nothing is sent.
    const int icons = tray.newIcons();
    const int tips = tray.newToolTips();
    for (int pass = 0; pass < 10; ++pass) {
        std::ofstream(support / ("poke-" + std::to_string(pass))).put('\n');
        spinFor(1200ms);
    }
    std::cout << "NewIcon over ten idle passes: " << tray.newIcons() - icons
              << ", NewToolTip: " << tray.newToolTips() - tips << '\n';
    EXPECT_EQ(tray.newIcons(), icons);
    EXPECT_EQ(tray.newToolTips(), tips);

    // The panel quits for good: after a moment the popover comes up as the app's window.
    EXPECT_FALSE(findWindow(QStringLiteral("^Brimwell$")));
    tray.stop();
    EXPECT_TRUE(spinUntil([&] { return findWindow(QStringLiteral("^Brimwell$")).has_value(); }, 15s))
        << "no window after the panel went";
    EXPECT_EQ(app.state(), QProcess::Running);
}

// Without a tray host on the bus the popover is the app's window, shown at start; a tray
// host that comes later takes the item up.
TEST_F(AppOnDesktop, WithoutATrayHostThePopoverIsAWindow) {
    const fs::path bundle = fs::path(BRIMWELL_BINARY_DIR) / "Brimwell.app" / "Contents" / "MacOS" / "Brimwell";
    ASSERT_TRUE(fs::exists(bundle));
    app.setProcessEnvironment(appEnvironment());
    app.start(QString::fromStdString(bundle.string()), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    std::optional<WindowBox> window;
    ASSERT_TRUE(spinUntil([&] { return (window = findWindow(QStringLiteral("^Brimwell$"))).has_value(); }, 15s))
        << "no window came up";
    EXPECT_EQ(window->width, NowView::fixedWidth);
    spinFor(500ms);
    EXPECT_TRUE(drawnIn(screenshot("app-without-tray"), *window));
    EXPECT_TRUE(tray.items().isEmpty());

    // Without a tray a second start brings the window forward and ends.
    const auto said = startAgain(appEnvironment());
    ASSERT_TRUE(said);
    EXPECT_EQ(said->toStdString(), "Brimwell is already running; its window was shown.\n");
    EXPECT_TRUE(findWindow(QStringLiteral("^Brimwell$")).has_value());
    EXPECT_EQ(app.state(), QProcess::Running);

    // A panel started later takes the item up, and its pictures are there.
    ASSERT_TRUE(tray.start());
    ASSERT_TRUE(spinUntil([&] { return !tray.items().isEmpty(); }, 15s)) << "the item did not register later";
    const auto pictures = tray.firstItemIcon();
    ASSERT_TRUE(pictures && !pictures->isEmpty());
    EXPECT_EQ(testing::meterLayoutProblem(testing::imageOf(pictures->first())), "");
}

} // namespace
} // namespace brimwell

namespace brimwell {
namespace {

// --notify-test: outside the bundle one line and nothing else; inside it the whole probe
// against the tests' notification server on the private bus.
TEST(NotificationProbeOnDesktop, OutsideAndInsideTheBundle) {
    if (!std::getenv("BRIMWELL_DESKTOP_TESTS")) GTEST_SKIP() << "runs in the Xvfb session of Scripts/test";
    const fs::path loose = fs::path(BRIMWELL_BINARY_DIR) / "Sources" / "RavenmoorApp" / "Brimwell";
    const fs::path bundled = fs::path(BRIMWELL_BINARY_DIR) / "Brimwell.app" / "Contents" / "MacOS" / "Brimwell";
    ASSERT_TRUE(fs::exists(loose) && fs::exists(bundled));

    QProcess outside;
    outside.start(QString::fromStdString(loose.string()), {"--notify-test"});
    ASSERT_TRUE(outside.waitForFinished(10000));
    EXPECT_EQ(outside.exitCode(), 0);
    EXPECT_EQ(outside.readAllStandardOutput().toStdString(), "not bundled \u2014 run the binary inside Brimwell.app\n");

    testing::ScratchFolder scratch;
    QProcess notifyd;
    notifyd.start(QStringLiteral(BRIMWELL_TEST_NOTIFYD), {QString::fromStdString((scratch / "banners.jsonl").string())});
    ASSERT_TRUE(notifyd.waitForStarted(5000));
    ASSERT_TRUE(spinUntil(
        [] {
            auto* bus = QDBusConnection::sessionBus().interface();
            return bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value();
        },
        10s));

    QProcess inside;
    inside.start(QString::fromStdString(bundled.string()), {"--notify-test"});
    ASSERT_TRUE(inside.waitForStarted(5000));
    ASSERT_TRUE(spinUntil([&] { return inside.state() == QProcess::NotRunning; }, 30s));
    const QStringList lines = QString::fromUtf8(inside.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    notifyd.terminate();
    notifyd.waitForFinished(5000);
    ASSERT_EQ(lines.size(), 12) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "requestAuthorization granted=true");
    EXPECT_EQ(lines[1], "authorizationStatus=authorized");
    EXPECT_TRUE(lines[2].startsWith("posted 90% session5h (+0s): "));
    EXPECT_TRUE(lines[3].startsWith("    "));
    EXPECT_TRUE(lines[4].startsWith("posted 95% weeklyAll (+3s): "));
    EXPECT_TRUE(lines[6].startsWith("posted 99% weeklyAll (+6s): "));
    EXPECT_EQ(lines[8], "delivered and sitting in Notification Center: 3");
    EXPECT_EQ(lines[9], "  \u00B7 vrx-probe-session5h-90");
    EXPECT_EQ(lines[11], "  \u00B7 vrx-probe-weeklyAll-99");
    EXPECT_EQ(testing::readFile(scratch / "banners.jsonl").find("\"urgency\":2") != std::string::npos, true);

    // Each banner names the app icon the bundle carries.
    const QString banners = QString::fromStdString(testing::readFile(scratch / "banners.jsonl"));
    const QStringList posted = banners.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(posted.isEmpty());
    for (const QString& line : posted) {
        const QString icon = QJsonDocument::fromJson(line.toUtf8()).object().value("appIcon").toString();
        const QUrl url(icon);
        EXPECT_TRUE(url.isLocalFile()) << icon.toStdString();
        EXPECT_EQ(QImage(url.toLocalFile()).size(), QSize(256, 256)) << icon.toStdString();
    }
}

} // namespace
} // namespace brimwell

namespace brimwell {
namespace {

// A first week at 85 % of the weekly cap with 56 % of it gone: a steady user (nine hours a
// day, a turn every ten minutes) whose first turn ever opened the week. Kept at that pace
// the week runs out in a day or two, so the running app posts its pace banner on its first
// pass, though the weekday profile has never seen the days ahead.
TEST_F(AppOnDesktop, AFirstWeekHeadingOverPostsThePaceBanner) {
    ASSERT_TRUE(fs::exists(bundlePath()));
    constexpr double week = 604800, day = 86400;
    const double now = std::floor(static_cast<double>(QDateTime::currentSecsSinceEpoch()));
    const double start = now - 0.56 * week;

    const fs::path projects = home / ".claude" / "projects" / "-home-dev-steady";
    fs::create_directories(projects);
    std::ofstream log(projects / "steady.jsonl");
    int turn = 0;
    for (double d = start; d < now; d += day)
        for (int i = 0; i < 54 && d + i * 600 < now - 60; ++i, ++turn) {
            const QString stamp = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(d + i * 600), Qt::UTC)
                                      .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.000Z"));
            log << R"({"type":"assistant","sessionId":"steady-)" << static_cast<int>((d - start) / day)
                << R"(","timestamp":")" << stamp.toStdString() << R"(","requestId":"req_)" << turn
                << R"(","uuid":"uuid-)" << turn << R"(","message":{"model":"claude-sonnet-4-5","id":"msg_)" << turn
                << R"(","type":"message","role":"assistant","usage":{"input_tokens":1000,)"
                << R"("cache_creation_input_tokens":2000,"cache_read_input_tokens":10000,"output_tokens":500}}})"
                << '\n';
        }
    log.close();
    ASSERT_EQ(turn, 4 * 54);
    const fs::path support = home / "Library" / "Application Support" / "Brimwell";
    fs::create_directories(support);
    std::ofstream(support / "gauge.json")
        << R"({"capturedAt":)" << static_cast<qint64>(now - 30) << R"(,"source":"statusLine","windows":{"seven_day":)"
        << R"({"usedPercentage":85,"resetsAt":)" << static_cast<qint64>(start + week) << "}}}";

    const fs::path banners = home / "banners.jsonl";
    notifyd.start(QStringLiteral(BRIMWELL_TEST_NOTIFYD), {QString::fromStdString(banners.string())});
    ASSERT_TRUE(notifyd.waitForStarted(5000));
    ASSERT_TRUE(spinUntil(
        [] {
            auto* bus = QDBusConnection::sessionBus().interface();
            return bus && bus->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value();
        },
        10s));
    app.setProcessEnvironment(appEnvironment());
    app.start(QString::fromStdString(bundlePath().string()), {});
    ASSERT_TRUE(app.waitForStarted(10000));

    // The pace banner says when the week locks out; threshold banners may come beside it.
    const auto paceBanner = [&]() -> std::optional<QJsonObject> {
        const QString text = QString::fromStdString(testing::readFile(banners));
        for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
            const QJsonObject banner = QJsonDocument::fromJson(line.toUtf8()).object();
            if (banner.value("summary").toString().startsWith("Locked out in ~")) return banner;
        }
        return std::nullopt;
    };
    std::optional<QJsonObject> banner;
    ASSERT_TRUE(spinUntil([&] { return (banner = paceBanner()).has_value(); }, 60s))
        << "banners: " << testing::readFile(banners);
    EXPECT_TRUE(banner->value("body").toString().startsWith("Full lockout until reset in 3d"))
        << banner->value("body").toString().toStdString();
    EXPECT_EQ(banner->value("urgency").toInt(), 2);
    EXPECT_EQ(app.state(), QProcess::Running);
}

} // namespace
} // namespace brimwell
