// The real Brimwell from its bundle on an X server, used as a person would: its tray item
// registers with the tests' tray host, activating it opens the popover, the gear opens the
// settings window, and its button installs the status-line helper into Claude Code's
// settings.json of a scratch home folder and removes it again. Screenshots of each step go
// to <build>/ui-tests/. Needs Xvfb and the private session bus of Scripts/test.
#include "RavenmoorApp/Widgets/NowView.hpp"
#include "RavenmoorApp/Widgets/SettingsView.hpp"
#include "Support/ScratchFolder.hpp"
#include "Support/ShellTestMain.hpp"
#include "TrayHost.hpp"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

bool clickAt(QPoint point) {
    // Arrive from elsewhere, as a hand would: a press without a move is not always taken.
    if (!xdotool({"mousemove", QString::number(point.x() + 40), QString::number(point.y() + 40)})) return false;
    spinFor(std::chrono::milliseconds(100));
    if (!xdotool({"mousemove", QString::number(point.x()), QString::number(point.y())})) return false;
    spinFor(std::chrono::milliseconds(150)); // the app sees the pointer arrive before the press
    return xdotool({"click", "1"}).has_value();
}

QImage screenshot(const std::string& name) {
    QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const fs::path folder = fs::path(BRIMWELL_BINARY_DIR) / "ui-tests";
    fs::create_directories(folder);
    image.save(QString::fromStdString((folder / (name + ".png")).string()));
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
    QProcessEnvironment appEnvironment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString(home.path().string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / ".config").string()));
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("XDG_CURRENT_DESKTOP");
        return env;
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

    // A home folder with a few of Claude Code's logs and nothing else.
    const fs::path samples = fs::path(BRIMWELL_SAMPLES_DIR) / "claude-logs" / "projects" / "-home-marco-projects-spotter";
    const fs::path projects = home / ".claude" / "projects" / "-home-dev-demo";
    fs::create_directories(projects);
    for (const char* file : {"short.jsonl", "258c7280-ae70-4798-800f-63464d01a85d.jsonl"})
        fs::copy_file(samples / file, projects / file);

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

// Without a tray host on the bus the popover is the app's window, shown at start.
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
}

} // namespace
} // namespace brimwell
