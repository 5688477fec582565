/*
 * Builds the two advice cards for the binding window. spendMore applies when every window has room
 * for a costlier model or a higher effort. easeOff applies when the binding window is projected to
 * breach before reset. Both leave the numeric search to Remedy and turn its result into a title, a
 * detail sentence in whole percents, a short tag and an optional command. Any figure that cannot
 * be printed drops the card.
 */
#include "UsageEngine/Aggregator.hpp"

#include "Platform/Numeric.hpp"
#include "UsageEngine/Remedy.hpp"
#include "UsageEngine/TimeText.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace brimwell {

namespace {

constexpr double limit = 1.0;
constexpr TimeInterval remainingFloor = 60;

// weeklyOpus, and any value the switch does not list, falls through to the last phrase.
std::string phrase(WindowKind kind) {
    switch (kind) {
    case WindowKind::session5h: return "This session";
    case WindowKind::weeklyAll: return "This week";
    case WindowKind::weeklyOpus: break;
    }
    return "Your Opus week";
}

// The whole percent of a share of the limit, or nothing when it has none: advice built on a
// non-finite or absurd figure is better left unsaid. A share short of the limit never reads
// 100, which beside a limit says it is reached.
std::optional<std::string> percent(double fraction) {
    const double hundredfold = fraction * 100;
    // A NaN or infinite hundredfold, or one of magnitude 9.2e18 or more, gives nothing;
    // wholeSharePercent does the rounding.
    if (!std::isfinite(hundredfold) || std::fabs(hundredfold) >= 9.2e18) return std::nullopt;
    return std::to_string(platform::wholeSharePercent(fraction));
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// What the search asked of a change, in the advice's words. Without it "no change keeps it
// inside" would be contradicted by the dashboard, where a change landing at 99 % is inside.
std::string roomToSpare() { return "lands it at " + *percent(Remedy::searchTarget * limit) + "% or less"; }

std::string modelCommand(ModelClass cls) { return "/model " + std::string(rawValue(cls)); }

} // namespace

std::optional<Recommendation> Aggregator::spendMore(const std::vector<WindowCompute>& computed, WindowKind binding,
                                                    const Projection& projection, const LiveModel& live) {
    // The card needs three things: the binding window's entry, a settled model class in the live
    // model and a live space built from that entry. Without any of them, no card is made.
    const auto entry = std::find_if(computed.begin(), computed.end(),
                                    [&](const WindowCompute& c) { return c.state.kind == binding; });
    if (entry == computed.end()) return std::nullopt;
    const auto settledClass = live.settledClass(LiveModel::consensus);
    if (!settledClass) return std::nullopt;
    const auto liveSpace = live.space(entry->whatIf);
    if (!liveSpace) return std::nullopt;
    const auto settledEffort = live.settledEffort(LiveModel::consensus);

    std::vector<Remedy::Room> rooms;
    // Every room gets the binding window's live space with its own used and end fractions, so
    // upgrade weighs one change against every window.
    for (const auto& c : computed) rooms.push_back({c.state.kind, *liveSpace, c.state.used, c.projection.endFraction, limit});
    const auto upgrade = Remedy::upgrade(rooms, settledClass, settledEffort);
    if (!upgrade) return std::nullopt;
    // The detail quotes the binding window's landing, so a result without one is dropped.
    const auto landing = upgrade->landings.find(binding);
    if (landing == upgrade->landings.end()) return std::nullopt;

    std::string title;
    std::optional<std::string> command;
    // A card whose upgrade changes the model carries the model command, even when effort changes
    // too. Only an effort-only upgrade gets the effort command.
    if (upgrade->model && upgrade->effort) {
        title = "Room for " + std::string(displayName(*upgrade->model)) + " at " + lower(label(*upgrade->effort)) + " effort";
        command = modelCommand(*upgrade->model);
    } else if (upgrade->model) {
        title = "Room to move up to " + std::string(displayName(*upgrade->model));
        command = modelCommand(*upgrade->model);
    } else if (upgrade->effort) {
        title = "Room to raise effort to " + std::string(label(*upgrade->effort));
        command = brimwell::command(*upgrade->effort);
    } else {
        return std::nullopt;
    }

    const auto endText = percent(projection.endFraction);
    const auto landingText = percent(landing->second);
    if (!endText || !landingText) return std::nullopt;
    std::string detail = "You're on " + std::string(displayName(*settledClass));
    if (settledEffort) detail += " at " + lower(label(*settledEffort)) + " effort";
    if (live.isConcurrent()) detail += " across " + std::to_string(live.sessions.size()) + " live sessions";
    detail += ". " + phrase(binding) + " lands at " + *endText + "% at this pace; this takes it to about " + *landingText + "%";
    // Rooms mirror computed, so a single room is the binding window alone.
    detail += rooms.size() == 1 ? " \u2014 still inside." : " \u2014 and every other window stays inside too.";
    return Recommendation{Recommendation::Kind::spendMore, title, detail, "uses the room you have", command};
}

std::optional<Recommendation> Aggregator::easeOff(WindowKind binding, const Projection& projection,
                                                  const WindowState& state, const WhatIfSpace& space, Date now) {
    // The rest relies on resetsAt being set, which this return guarantees.
    if (!projection.willBreachBeforeReset || !state.resetsAt) return std::nullopt;
    // Floored at 60 s so that a reset already past, or a moment away, still gives search a
    // positive span. Example: 20 s before reset, search sees 60 s.
    const TimeInterval remaining = std::max(*state.resetsAt - now, remainingFloor);
    const auto outcome = Remedy::search(space, state.used, projection.endFraction, limit, remaining);
    const auto endText = percent(projection.endFraction);

    if (const auto* change = std::get_if<Remedy::Change>(&outcome)) {
        const auto& option = change->option;
        if (!option.model && !option.effort) return std::nullopt;
        const auto landingText = percent(option.landing);
        if (!endText || !landingText) return std::nullopt;
        // Defaults to high, the same anchor search uses, so the title's starting level matches the
        // steps search priced.
        const EffortLevel current = space.currentEffort.value_or(EffortLevel::high);
        std::string title;
        std::optional<std::string> command;
        if (option.model && option.effort) {
            title = std::string(displayName(*option.model)) + " at " + lower(label(*option.effort)) + " effort";
            command = modelCommand(*option.model);
        } else if (option.model) {
            title = "Route the rest to " + std::string(displayName(*option.model));
            command = modelCommand(*option.model);
        } else {
            title = "Lower effort: " + std::string(label(current)) + " -> " + std::string(label(*option.effort));
            command = brimwell::command(*option.effort);
        }
        std::string detail = phrase(binding) + " is projected to hit " + *endText + "% by reset; this lands it around " +
                             *landingText + "%.";
        // Said only when a model change was chosen, no effort-only option fit, and stepDown finds
        // a level below the current one.
        if (option.model && !change->effortAloneWasEnough && stepDown(current))
            detail += " Lowering effort alone doesn't get you there.";
        return Recommendation{Recommendation::Kind::easeOff, title, detail, "back inside the cap", command};
    }
    // A pause carries no command. Its length is search's pause seconds, shown as duration text.
    if (const auto* pause = std::get_if<Remedy::Pause>(&outcome)) {
        if (!endText) return std::nullopt;
        return Recommendation{Recommendation::Kind::easeOff, "Pause for about " + TimeText::duration(pause->seconds),
                              phrase(binding) + " is projected to hit " + *endText +
                                  "% by reset, and no model or effort change " + roomToSpare() +
                                  ". That break puts you back inside, if you pick up at the same pace.",
                              "avoids a lockout", std::nullopt};
    }
    if (std::holds_alternative<Remedy::PastSaving>(outcome)) {
        const std::string toReset = TimeText::duration(*state.resetsAt - now);
        // The window is at or past its limit, so only the reset refills it.
        if (state.used >= limit)
            return Recommendation{Recommendation::Kind::easeOff, phrase(binding) + " is spent",
                                  "Nothing gets you back inside before it resets in " + toReset + ". It refills then.",
                                  "wait for the reset", std::nullopt};
        // Short of the cap the search only found nothing worth proposing: the window is not
        // used up, and every turn held back still moves the moment it runs out.
        return Recommendation{Recommendation::Kind::easeOff, phrase(binding) + " runs out at this pace",
                              "No model or effort change " + roomToSpare() +
                                  ", and no short pause keeps it inside until it resets in " + toReset +
                                  ". Easing off makes it last longer.",
                              "buys time", std::nullopt};
    }
    // Fine, the outcome when nothing breaches or no pause is needed, gives no card.
    return std::nullopt;
}

} // namespace brimwell
