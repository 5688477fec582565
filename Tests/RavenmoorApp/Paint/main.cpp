#include <QGuiApplication>

#include <gtest/gtest.h>

// Paint tests draw text and images, which needs a GUI application. They never need a real
// display, so without a platform named in the environment (as when ctest lists the tests)
// they take the offscreen one.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
