#pragma once

#include <algorithm>

#include "UsageModel/UsageSnapshot.hpp"

namespace brimwell::testing {

// A snapshot at `at` whose binding weekly window breaches before its reset with the given
// verdict severity (red makes the pace machine go critical at once), and one gauge-anchored
// meter per (kind, used) pair, with the week read at half its limit unless the caller reads it.
inline UsageSnapshot alertingSnapshot(Date at, bool breaching, Severity severity,
                                      std::vector<std::pair<WindowKind, double>> anchoredMeters = {}) {
    UsageSnapshot s = UsageSnapshot::warmingUp(at);
    s.verdict = Verdict{"Weekly lockout in ~20h", Consequence::lockout, severity, "Resets in 3d."};
    s.binding = WindowKind::weeklyAll;
    s.bindingProjection = Projection{WindowKind::weeklyAll, at + 36000, at + 72000, 1.3, breaching};
    // A breach is announced only of a window whose limit a reading gives: the binding week is
    // read at half its limit unless the caller reads it otherwise.
    if (std::none_of(anchoredMeters.begin(), anchoredMeters.end(),
                     [](const auto& meter) { return meter.first == WindowKind::weeklyAll; }))
        anchoredMeters.emplace_back(WindowKind::weeklyAll, 0.5);
    for (const auto& [kind, used] : anchoredMeters) {
        WindowState m;
        m.kind = kind;
        m.used = used;
        m.windowStart = at - 86400;
        m.resetsAt = at + 3 * 86400;
        m.confidence = Confidence{true, 60.0, 0.03};
        s.meters.push_back(m);
    }
    return s;
}

} // namespace brimwell::testing
