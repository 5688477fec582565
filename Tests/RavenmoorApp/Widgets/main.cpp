#include <QApplication>

#include <gtest/gtest.h>

// Widget tests build real widgets, which needs a QApplication (offscreen platform).
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
