#include <QApplication>

#include <gtest/gtest.h>

// Paint tests draw text and images, and render whole views, which needs an application with widgets. CTest lists the cases
// before it sets a test's environment, so the offscreen platform is chosen here too.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
