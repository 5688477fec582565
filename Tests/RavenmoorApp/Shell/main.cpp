// The program of the shell tests: a Qt event loop under every test.
#include "Support/ShellTestMain.hpp"

BRIMWELL_QT_TEST_MAIN
