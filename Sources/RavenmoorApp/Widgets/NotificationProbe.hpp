#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "Platform/Date.hpp"
#include "RavenmoorApp/Shell/Notifier.hpp"

class QObject;

namespace brimwell {

// The developer check behind --notify-test: may this app post banners here? It asks for
// permission, prints the answer, posts three sample threshold alerts with the real texts,
// waits, lists what the desktop still shows, and ends. Everything goes to standard output
// as plain lines; it writes no file and touches neither the store nor the alert state.
namespace NotificationProbe {

// Timing of one probe: the samples' delays count in `unit` (a second), the final pause is
// `settle` (nine seconds). Tests shorten both.
struct Timing {
    std::chrono::milliseconds unit{1000};
    std::chrono::milliseconds settle{9000};
};

// "notDetermined", "denied", "authorized", "provisional", "ephemeral", else "unknown(n)"
// (a bus without a notification service among those).
std::string describe(NotificationAuthorization authorization);

// Runs the probe sequence on `notifier` from `now`, printing to `out`: each sample is handed
// over when its delay is up, after the previous one was answered, and printed as posted or,
// when the desktop refused it, as FAILED with the reason. Timers belong to `context`, so a
// context that is gone is never called back. `done` follows the last line.
// Needs a running event loop; throws nothing of its own.
void probe(Notifier& notifier, std::ostream& out, Date now, Timing timing, QObject* context,
           std::function<void()> done);

} // namespace NotificationProbe

// The --notify-test mode: outside the app bundle, the one "not bundled" line and nothing
// else (no application object); inside it, a windowless application that runs the probe on
// the session bus's notification server and ends with it. Returns the exit status (0).
int runNotificationProbe(int& argc, char** argv);

} // namespace brimwell
