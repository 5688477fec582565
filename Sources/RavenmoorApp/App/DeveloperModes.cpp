#include "RavenmoorApp/App/DeveloperModes.hpp"

#include "RavenmoorApp/Widgets/DumpChart.hpp"
#include "RavenmoorApp/Widgets/DumpUI.hpp"

#include <QApplication>
#include <QtGlobal>

#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>
#include <thread>

namespace brimwell {

namespace {

std::filesystem::path pathOf(const LaunchChoice& choice) {
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    return LaunchOptions::resolvedPath(choice.value, error ? std::filesystem::path() : folder);
}

void dumpChartLive(const std::filesystem::path& folder) {
    // The snapshot is built on a worker while this thread waits; the worker never needs
    // this thread, and the rendering afterwards happens here, where widgets may live.
    std::optional<UsageSnapshot> held;
    std::thread worker([&held] { held = DumpChart::liveSnapshot(std::cout); });
    worker.join();
    if (held) {
        DumpChart::render(*held, "live", folder, std::cout);
    }
}

} // namespace

bool DeveloperModes::hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void DeveloperModes::preferOffscreenWithoutDisplay() {
    if (!hasDisplay()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

void DeveloperModes::run(const LaunchChoice& choice, int& argc, char** argv) {
    preferOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    const auto path = pathOf(choice);
    switch (choice.mode) {
    case LaunchMode::application:
        return;
    case LaunchMode::dumpMeter:
        std::cout << "the meter strip is not built yet\n";
        return;
    case LaunchMode::dumpMenuBar:
        std::cout << "the menu-bar strip is not built yet\n";
        return;
    case LaunchMode::dumpChart:
        DumpChart::render(path, std::cout);
        return;
    case LaunchMode::dumpIconset:
        std::cout << "the icon set is not built yet\n";
        return;
    case LaunchMode::notifyTest:
        std::cout << "the notification probe is not built yet\n";
        return;
    case LaunchMode::dumpChartLive:
        dumpChartLive(path);
        return;
    case LaunchMode::dumpUI:
        DumpUI::render(path, std::cout);
        return;
    }
}

} // namespace brimwell
