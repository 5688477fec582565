#pragma once

class QApplication;

namespace brimwell {

// Runs the application's user interface on `app` until it is terminated; returns the
// event loop's exit code. Throws nothing of its own.
int runApplication(QApplication& app);

} // namespace brimwell
