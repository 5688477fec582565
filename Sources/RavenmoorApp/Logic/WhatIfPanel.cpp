/*
 * Builds the what-if panel's state from a week series, its what-if space and the user's model and
 * effort choice, and turns chip presses into the next choice. panel() first empties the choice
 * when the week is at its cap. It then prices each model chip against the share-weighted cost of
 * the current mix and rates each effort chip against the space's anchor effort. From the factor of
 * the choice it derives the landing, the tone and the outcome. dashboardFactor uses the same
 * effort-in-force rule on the series' own what-if space, and the press functions only return a new
 * Choice and hold no state.
 */
#include "RavenmoorApp/Logic/WhatIfPanel.hpp"

#include <algorithm>
#include <cctype>

#include "RavenmoorApp/Logic/DashText.hpp"
#include "RavenmoorApp/Logic/NumberText.hpp"
#include "RavenmoorApp/Logic/WeekCopy.hpp"
#include "UsageEngine/TimeText.hpp"
#include "UsageModel/ShareMaps.hpp"

namespace brimwell::WhatIf {
namespace {

// Lowercases byte by byte; the cast to unsigned char keeps bytes above 127 out of tolower as
// negative values.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

std::optional<std::string> modelNote(const WhatIfSpace& space) {
    std::vector<std::pair<ModelClass, double>> shares;
    for (const auto& entry : space.byFamily)
        if (entry.second > 0.005) shares.push_back(entry);
    std::stable_sort(shares.begin(), shares.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (shares.empty()) return std::nullopt;
    std::string note = "now \u00B7 ";
    for (std::size_t i = 0; i < std::min<std::size_t>(shares.size(), 2); ++i) {
        if (i > 0) note += ", ";
        note += DashText::percentDigits(shares[i].second) + "% " + lower(displayName(shares[i].first));
    }
    return note;
}

// Checks three cases in order: a model with no effort levels, logs with no recorded effort, and
// otherwise the current level's share of the effort mix. A level missing from the mix counts as 0.
// A share of 0.999 or more reads "all" followed by the level name instead of a percentage.
std::string effortNote(const WhatIfSpace& space, const Choice& c) {
    if (!offersEffort(c)) return "Not offered on Haiku";
    if (!space.currentEffort) return "assumed \u2014 your logs don't record a level";
    const auto it = space.effortMix.find(*space.currentEffort);
    const double share = it == space.effortMix.end() ? 0.0 : it->second;
    const std::string name = lower(label(*space.currentEffort));
    if (share >= 0.999) return "now \u00B7 all " + name;
    return "now \u00B7 " + DashText::percentDigits(share) + "% " + name;
}

} // namespace

// With no model chosen the check uses opus, so effort chips stay live until a model without levels
// is picked.
bool offersEffort(const Choice& c) { return !availableEffortLevels(c.model.value_or(ModelClass::opus)).empty(); }

std::optional<EffortLevel> effortInForce(const Choice& c) { return offersEffort(c) ? c.effort : std::nullopt; }

// Returns absent when nothing is in force (no model and no effective effort), so the dashboard
// then draws no ghost line. An effort chosen alongside a model that offers none is dropped by
// effortInForce.
std::optional<double> dashboardFactor(const WeekSeries& s, const Choice& c) {
    if (!s.whatIf || WeekCopy::reachedLimit(s)) return std::nullopt;
    const auto effort = effortInForce(c);
    if (!c.model && !effort) return std::nullopt;
    return s.whatIf->factor(c.model, effort);
}

// Works as a toggle: pressing the selected class clears the model and any other class replaces it.
// The effort part of the choice is left untouched.
Choice pressModel(Choice c, ModelClass m) {
    c.model = c.model == m ? std::nullopt : std::optional<ModelClass>(m);
    return c;
}

Choice pressEffort(Choice c, EffortLevel e) {
    c.effort = c.effort == e ? std::nullopt : std::optional<EffortLevel>(e);
    return c;
}

// Walks every class except other in allCases order and keeps those with a positive multiplier,
// then sorts them cheapest first. The stable sort leaves equal multipliers in allCases order, and
// at() cannot miss because every kept class was found in the map.
std::vector<ModelClass> offeredModels(const WhatIfSpace& space) {
    std::vector<ModelClass> models;
    for (ModelClass m : allCases<ModelClass>()) {
        if (m == ModelClass::other) continue;
        const auto it = space.familyMultiplier.find(m);
        if (it != space.familyMultiplier.end() && it->second > 0) models.push_back(m);
    }
    std::stable_sort(models.begin(), models.end(), [&](ModelClass a, ModelClass b) {
        return space.familyMultiplier.at(a) < space.familyMultiplier.at(b);
    });
    return models;
}

std::optional<ModelClass> dominantFamily(const WhatIfSpace& space) {
    const auto entry = largestEntry(space.byFamily);
    if (!entry) return std::nullopt;
    return entry->first;
}

// For example, shares of 0.6 opus and 0.4 sonnet with multipliers 5 and 1 give 3.4. The sum is not
// renormalised, so shares that don't add up to 1 scale the result.
double blendedFamilyCost(const WhatIfSpace& space) {
    double sum = 0;
    for (const auto& [cls, share] : space.byFamily) {
        const auto it = space.familyMultiplier.find(cls);
        sum += share * (it == space.familyMultiplier.end() ? 1.0 : it->second);
    }
    return sum;
}

Panel panel(const WeekSeries& s, const WhatIfSpace& space, const Choice& chosen, const platform::TimeZone& zone) {
    Panel p;
    // A week at its cap is locked out until its reset: no chip would change where it lands.
    // A choice made while it still had room shows nowhere then, or its chip would stay lit
    // with every chip off and no Reset to clear it.
    const bool spent = WeekCopy::reachedLimit(s);
    // Every later step reads c rather than chosen, so a spent week's panel is built exactly as if
    // nothing had been chosen.
    const Choice c = spent ? Choice{} : chosen;
    const bool offers = offersEffort(c);
    // The anchor is the effort chip marked "now" and the level that costsMore and showsEstimate
    // compare against.
    const EffortLevel anchor = space.anchorEffort();
    const auto dominant = dominantFamily(space);
    const double blended = blendedFamilyCost(space);
    // A chip marked now keeps its explanation even in a spent week; the other chips get an empty
    // help text there, since they can't be pressed.
    const auto help = [&](const Chip& chip) -> std::string {
        if (chip.isNow) return "Where your logs say you are now";
        return spent ? "" : "Switch the rest of the week to " + chip.label;
    };

    // A model chip costs more when its multiplier is above the blended cost of the current mix.
    // For example, with a blend of 3.4, opus at 5 is marked and sonnet at 1 is not.
    for (ModelClass m : offeredModels(space)) {
        const auto it = space.familyMultiplier.find(m);
        const double multiplier = it == space.familyMultiplier.end() ? 1.0 : it->second;
        Chip chip;
        chip.label = std::string(displayName(m));
        chip.isNow = dominant == m;
        chip.isSelected = c.model == m;
        chip.costsMore = multiplier > blended;
        chip.enabled = !spent;
        chip.help = help(chip);
        p.modelChips.push_back({m, chip});
    }
    // Every effort level gets a chip, and the whole row is disabled when the chosen model offers
    // no effort. costsMore compares the level's position with the anchor's position.
    for (EffortLevel e : allCases<EffortLevel>()) {
        Chip chip;
        chip.label = std::string(label(e));
        chip.isNow = e == anchor;
        chip.isSelected = c.effort == e;
        chip.costsMore = index(e) > index(anchor);
        chip.enabled = offers && !spent;
        chip.help = help(chip);
        p.effortChips.push_back({e, chip});
    }
    p.modelNote = modelNote(space);
    p.effortNote = effortNote(space, c);
    // An effort picked for a model without levels does not count as a change, so Reset and the
    // result stay hidden.
    p.changed = c.model.has_value() || (offers && c.effort.has_value());
    // In a spent week c is empty, so changed is false and spentPrompt stands in for the
    // placeholder.
    if (spent) p.prompt = spentPrompt;
    // The factor and landing are filled in even when nothing has changed; the view shows them only
    // when changed is set.
    p.factor = space.factor(c.model, effortInForce(c));
    p.landing = s.ghostLanding(p.factor);
    // On the cap-fraction scale the landing shows as a share of the cap; otherwise it shows as a
    // multiple of a typical week, so 1.234 becomes "lands ≈1.23× typical".
    if (s.scale == SeriesScale::capFraction)
        p.resultText = "lands \u2248" + NumberText::sharePercent(p.landing);
    else
        p.resultText = "lands \u2248" + DashText::fixed(p.landing, 2) + "\u00D7 typical";
    // Without a limit level the tone stays warn and there is no outcome. A week that has already
    // run out is checked before the landing, so a cheaper choice cannot turn it green.
    if (!s.limitLevel) {
        p.tone = ResultTone::warn;
    } else if (WeekCopy::ranOut(s)) {
        // A week that has already run out stays out whatever the rest of it would cost.
        p.tone = ResultTone::crit;
        p.outcome = "ran out " + TimeText::dayAndTime(*s.crossing, zone);
    } else if (p.landing <= *s.limitLevel) {
        p.tone = ResultTone::good;
        p.outcome = "inside the cap";
    } else {
        p.tone = ResultTone::crit;
        // A landing over the cap that has no ghost crossing still gets the crit tone, but its
        // outcome stays absent.
        if (const auto crossing = s.ghostCrossing(p.factor))
            p.outcome = "runs out " + TimeText::dayAndTime(*crossing, zone);
    }
    // The est. mark appears only when an effective effort differs from the anchor.
    p.showsEstimate = offers && c.effort && *c.effort != anchor;
    return p;
}

} // namespace brimwell::WhatIf
