// The process entry of Brimwell: one developer mode when the command line asks for one,
// else the application. Every path ends with exit status 0; a developer mode that could not
// write a file says so on standard output instead.
#include "RavenmoorApp/App/DeveloperModes.hpp"
#include "RavenmoorApp/Logic/LaunchOptions.hpp"
#include "RavenmoorApp/Widgets/AppScenes.hpp"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv) {
    // Read before Qt sees the list: QApplication removes the options it knows.
    const std::vector<std::string> arguments(argv, argv + argc);
    const brimwell::LaunchChoice choice = brimwell::LaunchOptions::parse(arguments);
    if (choice.mode != brimwell::LaunchMode::application) {
        brimwell::DeveloperModes::run(choice, argc, argv);
        return 0;
    }
    QApplication app(argc, argv);
    brimwell::runApplication(app);
    return 0;
}
