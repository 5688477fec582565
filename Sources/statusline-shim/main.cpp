// brimwell-statusline: Claude Code's status-line command. Stores the account's limit
// percentages in gauge.json for the app, then prints a compact weekly line or runs the
// user's earlier status-line command in its place.
#include "statusline-shim/StatusLineShim.hpp"

#include "Platform/Clock.hpp"
#include "UsageModel/AppPaths.hpp"

#include <csignal>
#include <cstdlib>

int main() {
    // A reader that goes away (Claude Code, or a wrapped command closing its input early)
    // must cost only the bytes it did not take, never the helper's exit status.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        using namespace brimwell;
        const std::string input = StatusLineShim::readAll(0);
        StatusLineShim::Environment environment;
        environment.supportFolder = AppPaths::support();
        if (const char* wrapped = std::getenv("VRX_WRAPPED_STATUSLINE")) {
            environment.wrappedCommand = wrapped;
        }
        environment.now = platform::systemNow().secondsSince1970();
        StatusLineShim::run(input, environment);
    } catch (...) {
        // The helper never reports an error; whatever it could not do stays undone.
    }
    return 0;
}
