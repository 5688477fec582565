#pragma once

#include <string>

#include "UsageModel/Verdict.hpp"

namespace brimwell::Pace {

// One reading of the pace rule: the burn rate and what it means. Every pace word the app
// shows comes from here, so the meter, the cards, the rails and the week texts agree.
struct Status {
    std::string label;   // "On pace", "Under pace", "Over pace" or "Overusing"
    double ratio = 1.0;  // tokens spent / time elapsed, unclamped; 1.0 during the warm-up
    Severity severity = Severity::green;

    bool operator==(const Status&) const = default;
};

// The pace of a window from the share of its cap spent and the share of its time elapsed.
// Before 6 % of the window has passed one large turn would read as a runaway, so the rule
// answers "On pace" without dividing. Under-use is never amber or red.
Status status(double tokensUsed, double timeUsed);

// The help text of the burn-rate readout: how the rate was computed and what it means,
// in plain words. Percentages are not clamped; the rate is shown within 0.0x .. 9.9x.
std::string explanation(double tokensUsed, double timeUsed);

} // namespace brimwell::Pace
