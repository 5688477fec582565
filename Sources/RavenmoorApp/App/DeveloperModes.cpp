#include "RavenmoorApp/App/DeveloperModes.hpp"

#include "RavenmoorApp/Paint/IconArt.hpp"
#include "RavenmoorApp/Paint/MeterArt.hpp"
#include "RavenmoorApp/Widgets/DumpChart.hpp"
#include "RavenmoorApp/Widgets/DumpUI.hpp"
#include "RavenmoorApp/Widgets/NotificationProbe.hpp"

#include <QApplication>
#include <QtGlobal>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

namespace brimwell {

namespace {

QtMessageHandler qtDefaultHandler = nullptr;

// The offscreen platform warns on every widget shown off screen that it cannot pass size
// hints to a window manager it does not have; the pictures need none, and the warning would
// bury the lines that matter.
void quietOffscreenHints(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.contains(QLatin1String("does not support propagateSizeHints"))) {
        return;
    }
    if (qtDefaultHandler != nullptr) {
        qtDefaultHandler(type, context, message);
    }
}

std::filesystem::path pathOf(const LaunchChoice& choice) {
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    return LaunchOptions::resolvedPath(choice.value, error ? std::filesystem::path() : folder);
}

// The artwork dumps stay silent when they succeed; a failure gets its line, so a script
// can tell the two apart even though the exit status is 0 either way.
void reportFailure(const WriteResult& result, const std::filesystem::path& path) {
    if (!result) {
        std::cout << "could not write " << path.string() << ": " << result.error.toStdString() << '\n' << std::flush;
    }
}

QString qtPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

} // namespace

bool DeveloperModes::hasDisplay() {
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        return true;
    }
    // Qt tries the platforms of the list in turn and aborts when none starts; xcb and the
    // wayland ones cannot start without the server the two variables above name.
    const auto platforms = qEnvironmentVariable("QT_QPA_PLATFORM").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return std::any_of(platforms.begin(), platforms.end(), [](const QString& name) {
        const QString platform = name.trimmed();
        return !platform.isEmpty() && platform != QLatin1String("xcb") &&
               !platform.startsWith(QLatin1String("wayland"));
    });
}

void DeveloperModes::preferOffscreenWithoutDisplay() {
    if (!hasDisplay()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

void DeveloperModes::run(const LaunchChoice& choice, int& argc, char** argv) {
    preferOffscreenWithoutDisplay();
    if (choice.mode == LaunchMode::notifyTest) {
        // The probe makes its own application object, a windowless one, when it runs at all.
        runNotificationProbe(argc, argv);
        return;
    }
    qtDefaultHandler = qInstallMessageHandler(quietOffscreenHints);
    QApplication app(argc, argv);
    const auto path = pathOf(choice);
    switch (choice.mode) {
    case LaunchMode::application:
        return;
    case LaunchMode::dumpMeter:
        reportFailure(MeterArt::dumpSampleStrip(qtPath(path)), path);
        return;
    case LaunchMode::dumpMenuBar:
        reportFailure(MeterArt::dumpMenuBarStrip(qtPath(path), choice.scale), path);
        return;
    case LaunchMode::dumpChart:
        DumpChart::render(path, std::cout);
        return;
    case LaunchMode::dumpIconset:
        reportFailure(IconArt::dumpIconset(qtPath(path)), path);
        return;
    case LaunchMode::notifyTest:
        return;
    case LaunchMode::dumpChartLive:
        // Nothing else runs meanwhile: the snapshot is made here, where its pictures are drawn.
        DumpChart::renderLive(path, std::cout);
        return;
    case LaunchMode::dumpUI:
        DumpUI::render(path, std::cout);
        return;
    }
}

} // namespace brimwell
