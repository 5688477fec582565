/*
 * Searches model-rung and effort-level changes for usage windows. search finds the least
 * disruptive step down that lands one window at or under searchTarget; failing that, it offers a
 * pause or finds the window past saving. upgrade finds the largest step up that keeps every window
 * within limit times upgradeMargin. Both count one per effort level and two per rung of the
 * ladder.
 */
#include "UsageEngine/Remedy.hpp"

#include "UsageModel/RawEnum.hpp"

#include <algorithm>
#include <array>

namespace brimwell::Remedy {

namespace {

// A pause of half the remaining time or more is not offered; the window counts as past saving.
constexpr double pauseCutoff = 0.5;
constexpr double opusShareFloor = 1e-9;

// Cheapest first; `other` is not on the ladder.
constexpr std::array<ModelClass, 4> ladder{ModelClass::haiku, ModelClass::sonnet, ModelClass::opus, ModelClass::fable};

std::optional<int> rung(ModelClass c) {
    for (std::size_t i = 0; i < ladder.size(); ++i)
        if (ladder[i] == c) return static_cast<int>(i);
    return std::nullopt;
}

} // namespace

std::optional<ModelClass> dominantTier(const WhatIfSpace& space) {
    std::optional<std::pair<ModelClass, double>> best;
    for (const auto& [cls, share] : space.byFamily) {
        if (!(share > 0)) continue;
        // Zero, negative and NaN shares are skipped. A tie in share goes to the class whose raw
        // text sorts first, so iteration order does not decide.
        if (!best || share > best->second || (share == best->second && rawTextLess(cls, best->first)))
            best = {cls, share};
    }
    if (!best) return std::nullopt;
    // `other` has no rung, so it is mapped to the ladder's second rung and search can still step
    // down from it.
    return best->first == ModelClass::other ? ModelClass::sonnet : best->first;
}

std::optional<double> factor(const Room& room, std::optional<ModelClass> model, std::optional<EffortLevel> effort) {
    if (room.kind == WindowKind::weeklyOpus && model) {
        // Only Opus-class use fills the Opus window: moving off it stops the window, moving
        // between Opus classes rescales just the Opus part.
        if (!isOpusClass(*model)) return 0.0;
        double opusShare = 0;
        for (const auto& [cls, share] : room.space.byFamily)
            if (isOpusClass(cls)) opusShare += share;
        // With no positive isOpusClass share, or a NaN sum, the factor is unknown and upgrade
        // rejects the change.
        if (!(opusShare > opusShareFloor)) return std::nullopt;
        return room.space.modelFactor(model) / opusShare * room.space.effortFactor(effort);
    }
    return room.space.factor(model, effort);
}

Outcome search(const WhatIfSpace& space, double used, double endFraction, double limit, double remaining) {
    // A window already at its limit is spent even when its forecast adds nothing more.
    if (!(endFraction > limit) && !(used >= limit)) return Fine{};
    // Changes must land at or under target. A window already at target, or with no time left, is
    // past saving.
    const double target = searchTarget * limit;
    const double growth = std::max(endFraction - used, 0.0);
    if (!(used < target)) return PastSaving{};
    if (!(remaining > 0)) return PastSaving{};

    const EffortLevel anchor = space.currentEffort.value_or(EffortLevel::high);
    const auto dominant = dominantTier(space);

    // Each list starts with "no change", so single-kind changes are tried. Without a dominant
    // tier, only effort changes are.
    std::vector<std::optional<EffortLevel>> efforts{std::nullopt};
    for (auto level : allCases<EffortLevel>())
        if (index(level) < index(anchor)) efforts.push_back(level);
    std::vector<std::optional<ModelClass>> models{std::nullopt};
    if (dominant)
        for (auto cls : ladder)
            if (*rung(cls) < *rung(*dominant)) models.push_back(cls);

    std::optional<Option> best;
    bool effortAloneWasEnough = false;
    for (const auto& effort : efforts) {
        for (const auto& model : models) {
            if (!effort && !model) continue;
            // Haiku offers no effort level: "Haiku at low effort" cannot be done, and priced
            // with an effort cut it lands lower than the what-if panel's Haiku does.
            if (model && effort && availableEffortLevels(*model).empty()) continue;
            // A rung counts as two effort steps. Example: two levels down plus one rung down gives
            // 2 + 2 × 1 = 4.
            const std::int64_t effortSteps = effort ? index(anchor) - index(*effort) : 0;
            const std::int64_t modelSteps = model ? *rung(*dominant) - *rung(*model) : 0;
            // Only the growth still to come is scaled. Example: used 0.5, end 1.3, factor 0.6
            // gives 0.5 + 0.8 × 0.6 = 0.98.
            const Option option{model, effort, used + growth * space.factor(model, effort),
                                effortSteps + 2 * modelSteps};
            const bool fits = option.landing <= target;
            if (!model && fits) effortAloneWasEnough = true;
            if (!fits) continue;
            // The least disruption wins. A tie goes to the lower landing, and an exact tie keeps
            // the option tried first.
            if (!best || option.disruption < best->disruption ||
                (option.disruption == best->disruption && option.landing < best->landing))
                best = option;
        }
    }
    if (best) return Change{*best, effortAloneWasEnough};

    // Example: used 0.6, end 1.2 and 10,000 s left give a rate of 6e-5/s, at which 0.4 lasts 6,667
    // s. The pause is 3,333 s, under half the time left, so it is offered.
    const double rate = growth / remaining;
    if (!(rate > 0)) return Fine{};
    const double pause = remaining - (limit - used) / rate;
    if (!(pause > 0)) return Fine{};
    if (pause >= pauseCutoff * remaining) return PastSaving{};
    return Pause{pause};
}

std::optional<Upgrade> upgrade(const std::vector<Room>& rooms, std::optional<ModelClass> from,
                               std::optional<EffortLevel> effort) {
    // The class must be on the ladder, and every room must be below its limit now and at its
    // forecast end.
    if (!from || !rung(*from)) return std::nullopt;
    if (rooms.empty()) return std::nullopt;
    for (const auto& room : rooms)
        if (!(room.endFraction < room.limit) || !(room.used < room.limit)) return std::nullopt;

    std::vector<std::optional<ModelClass>> models{std::nullopt};
    for (auto cls : ladder)
        if (*rung(cls) > *rung(*from)) models.push_back(cls);

    std::optional<Upgrade> best;
    double bestPeak = 0;
    for (const auto& model : models) {
        const ModelClass target = model.value_or(*from);
        std::vector<std::optional<EffortLevel>> efforts{std::nullopt};
        // Effort steps are tried only when the current effort is known, and only levels the target
        // model offers above it.
        if (effort)
            for (auto level : availableEffortLevels(target))
                if (index(level) > index(*effort)) efforts.push_back(level);

        for (const auto& step : efforts) {
            if (!model && !step) continue;
            const bool matters = std::any_of(rooms.begin(), rooms.end(),
                                             [&](const Room& room) { return room.space.applies(model, step); });
            if (!matters) continue;

            Upgrade candidate{model, step, {}, 0};
            bool fits = true;
            for (const auto& room : rooms) {
                const auto f = factor(room, model, step);
                if (!f) {
                    fits = false;
                    break;
                }
                const double landing = room.used + std::max(room.endFraction - room.used, 0.0) * *f;
                candidate.landings[room.kind] = landing;
                // An unknown factor, or any room past limit × upgradeMargin, rejects the
                // candidate.
                if (landing > room.limit * upgradeMargin) {
                    fits = false;
                    break;
                }
            }
            if (!fits) continue;
            candidate.gain = (step ? index(*step) - index(*effort) : 0) + 2 * (model ? *rung(*model) - *rung(*from) : 0);

            double peak = 0;
            bool first = true;
            for (const auto& [kind, landing] : candidate.landings) {
                if (first || landing > peak) peak = landing;
                first = false;
            }
            // The largest gain wins. On a tie, the lower highest landing across windows wins.
            if (!best || candidate.gain > best->gain || (candidate.gain == best->gain && peak < bestPeak)) {
                best = candidate;
                bestPeak = peak;
            }
        }
    }
    return best;
}

} // namespace brimwell::Remedy
