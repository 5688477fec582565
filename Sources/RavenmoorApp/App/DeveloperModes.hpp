#pragma once

#include "RavenmoorApp/Logic/LaunchOptions.hpp"

namespace brimwell {

// The developer modes of the command line: PNG dumps of the artwork and views, and the
// notification probe. They run without a window on screen; without a display they pick
// Qt's offscreen platform themselves.
struct DeveloperModes {
    DeveloperModes() = delete;

    // Runs the mode `choice` names (not `application`) with the process's arguments and
    // returns when it is done; every outcome is a line on standard output. Throws nothing
    // of its own.
    static void run(const LaunchChoice& choice, int& argc, char** argv);

    // Selects Qt's offscreen platform when hasDisplay() is false, replacing a QT_QPA_PLATFORM
    // that names only xcb or wayland. Call before the application object exists.
    static void preferOffscreenWithoutDisplay();

    // Whether Qt has a platform to start on: DISPLAY or WAYLAND_DISPLAY is set, or
    // QT_QPA_PLATFORM names one that needs neither (offscreen, for example).
    static bool hasDisplay();
};

} // namespace brimwell
