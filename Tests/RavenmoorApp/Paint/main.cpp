#include <QGuiApplication>

#include <gtest/gtest.h>

// Paint tests draw text and images, which needs a GUI application (offscreen platform).
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
