#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace brimwell::testing {

// Runs the event loop until `done` holds or `timeout` passes; returns whether it held.
inline bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Runs the event loop for `span`.
inline void spinFor(std::chrono::milliseconds span) {
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace brimwell::testing

// Each program's main: a QCoreApplication for the event loop, then every test.
#define BRIMWELL_QT_TEST_MAIN                                                                                      \
    int main(int argc, char** argv) {                                                                              \
        QCoreApplication app(argc, argv);                                                                          \
        ::testing::InitGoogleTest(&argc, argv);                                                                    \
        return RUN_ALL_TESTS();                                                                                    \
    }
