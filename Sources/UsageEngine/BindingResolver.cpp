#include "UsageEngine/BindingResolver.hpp"

#include "Platform/Numeric.hpp"
#include "UsageEngine/LimitReached.hpp"
#include "UsageEngine/TimeText.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace brimwell::BindingResolver {

WindowKind resolve(const std::vector<Input>& inputs) {
    const Input* winner = nullptr;
    for (const auto& input : inputs) {
        if (!input.projection.willBreachBeforeReset) continue;
        if (!winner) {
            winner = &input;
            continue;
        }
        const auto& held = winner->projection.likelyEmpty;
        const auto& candidate = input.projection.likelyEmpty;
        if (candidate && (!held || *candidate < *held)) winner = &input;
    }
    if (!winner) {
        for (const auto& input : inputs)
            if (!winner || input.projection.endFraction > winner->projection.endFraction) winner = &input;
    }
    return winner ? winner->state.kind : WindowKind::weeklyAll;
}

namespace {

// A percentage for the no-breach sentence. Projections always give a finite fraction; a
// non-finite one would otherwise print a saturated 19-digit number, so it reads as 0 (or
// the saturated bound for +inf, which wholeSharePercent gives). A landing short of the limit
// never reads 100.
std::string percentText(double fraction) {
    if (std::isnan(fraction)) return "0";
    return std::to_string(std::max<std::int64_t>(platform::wholeSharePercent(fraction), 0));
}

} // namespace

Verdict verdict(WindowKind binding, const std::vector<Input>& inputs, Date now) {
    const auto it = std::find_if(inputs.begin(), inputs.end(),
                                 [&](const Input& input) { return input.state.kind == binding; });
    if (it == inputs.end())
        return {"On track", Consequence::fine, Severity::green, "Nothing projected to run out before reset."};

    const auto& projection = it->projection;
    // Only a reading says a limit is reached, as only a reading makes the threshold alert that
    // says so: the raw log measure at or past 1 is no share of any limit.
    const bool anchored = it->state.confidence.anchored;
    const auto reached = [&]() -> Verdict {
        const std::string headline(LimitReached::headline(binding));
        const std::string untilReset = LimitReached::untilReset(binding, now, it->state.resetsAt);
        switch (binding) {
        case WindowKind::session5h: return {headline, Consequence::sessionPause, Severity::red, untilReset};
        case WindowKind::weeklyAll: break;
        case WindowKind::weeklyOpus:
            return {headline, Consequence::downgradeToSonnet, Severity::amber,
                    untilReset + " Weekly lockout not projected."};
        }
        return {headline, Consequence::lockout, Severity::red, untilReset};
    };
    if (projection.willBreachBeforeReset && projection.likelyEmpty) {
        const double secondsToEmpty = *projection.likelyEmpty - now;
        const std::string toEmpty = TimeText::duration(secondsToEmpty);
        const std::string toReset = it->state.resetsAt ? TimeText::duration(*it->state.resetsAt - now) : "\u2014";
        // A window a reading shows run out is not announced as still to come ("in ~1m" is the
        // duration's floor, not a minute to go), and a week that is spent cannot be made by
        // easing off. The severity stays the breach's, so the pace alerts go on as before.
        // Without a reading the run-out moment is the log measure's guess and stays a forecast.
        if (secondsToEmpty <= 0 && anchored) return reached();
        switch (binding) {
        case WindowKind::session5h:
            return {"Session limit in ~" + toEmpty, Consequence::sessionPause,
                    secondsToEmpty < 1800 ? Severity::red : Severity::amber,
                    "A short pause until the 5-hour window resets in " + toReset + "."};
        case WindowKind::weeklyAll:
            return {"Locked out in ~" + toEmpty, Consequence::lockout, Severity::red,
                    "Full lockout until reset in " + toReset + ". Ease off to make it."};
        case WindowKind::weeklyOpus:
            return {"Opus dry in ~" + toEmpty, Consequence::downgradeToSonnet, Severity::amber,
                    "Drops to Sonnet-only, then resets in " + toReset + ". Weekly lockout not projected."};
        }
    }
    // A window at its limit whose reset is not known breaches nothing before it, yet "On track
    // … with headroom" beside the banner that says the limit is reached would be false.
    if (anchored && it->state.used >= 1.0) return reached();
    return {"On track", Consequence::fine, Severity::green,
            "Projected to reach about " + percentText(projection.endFraction) + "% by reset \u2014 with headroom."};
}

} // namespace brimwell::BindingResolver
