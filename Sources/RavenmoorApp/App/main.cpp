// The process entry of Brimwell: one developer mode when the command line asks for one,
// else the application. Every developer mode ends with exit status 0; one that could not
// write a file says so on standard output instead. A start while the app already runs for
// this home folder shows the running one and ends with status 0. Only an application with no
// display to run on, or one whose running copy did not answer, ends with status 1.
#include "Platform/Memory.hpp"
#include "RavenmoorApp/App/DeveloperModes.hpp"
#include "RavenmoorApp/Logic/LaunchOptions.hpp"
#include "RavenmoorApp/Widgets/AppScenes.hpp"

#include <QApplication>

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    brimwell::platform::limitThreadHeaps();
    // Read before Qt sees the list: QApplication removes the options it knows.
    const std::vector<std::string> arguments(argv, argv + argc);
    const brimwell::LaunchChoice choice = brimwell::LaunchOptions::parse(arguments);
    if (choice.mode != brimwell::LaunchMode::application) {
        brimwell::DeveloperModes::run(choice, argc, argv);
        return 0;
    }
    if (!brimwell::DeveloperModes::hasDisplay()) {
        // Qt would abort with a core dump; a tray app has nothing to show here anyway.
        std::cerr << "Brimwell needs a graphical session: neither DISPLAY nor WAYLAND_DISPLAY is set.\n"
                     "Without one, --dump-chart-live DIR and --dump-ui DIR draw its pictures into DIR.\n";
        return 1;
    }
    QApplication app(argc, argv);
    return brimwell::runApplication(app);
}
