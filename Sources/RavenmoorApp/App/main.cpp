// The process entry of Brimwell: the notification probe when asked for, else the app.
#include "RavenmoorApp/Widgets/AppScenes.hpp"
#include "RavenmoorApp/Widgets/NotificationProbe.hpp"

#include <QApplication>

#include <string_view>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--notify-test") return brimwell::runNotificationProbe(argc, argv);
    }
    QApplication app(argc, argv);
    return brimwell::runApplication(app);
}
