// The program of the session-bus tests: a Qt event loop under every test.
#include "Support/ShellTestMain.hpp"

BRIMWELL_QT_TEST_MAIN
