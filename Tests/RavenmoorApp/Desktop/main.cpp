// The program of the app-on-a-desktop tests. Scripts/test runs it inside Xvfb and a private
// session bus and sets BRIMWELL_DESKTOP_TESTS; then it talks to that X server like the app
// does. Anywhere else (listing the cases included) it stays offscreen and the cases skip.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    const bool desktop = std::getenv("BRIMWELL_DESKTOP_TESTS") && std::getenv("DISPLAY");
    qputenv("QT_QPA_PLATFORM", desktop ? "xcb" : "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
