#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Platform/TimeZone.hpp"
#include "UsageModel/WeekSeries.hpp"
#include "UsageModel/WhatIfSpace.hpp"

namespace brimwell::WhatIf {

// The what-if choice and the panel that edits it. The choice is the dashboard window's own
// state; the panel is recomputed from the week, its what-if space and the choice on every
// draw, and a chip press only returns the next choice.

// The chosen model class and effort level; both absent means no change.
struct Choice {
    std::optional<ModelClass> model;
    std::optional<EffortLevel> effort;
    bool operator==(const Choice&) const = default;
};

// Whether the chosen model (opus while none is chosen) offers effort levels: all but Haiku.
bool offersEffort(const Choice& c);

// The effort in force: the chosen one, or none when the chosen model offers none.
std::optional<EffortLevel> effortInForce(const Choice& c);

// The dashboard's ghost factor: absent without a what-if space, without anything in force or
// for a week at its cap, else the space's factor of the model and the effort in force.
std::optional<double> dashboardFactor(const WeekSeries& s, const Choice& c);

// The next choice after pressing a model chip, an effort chip, or Reset: pressing the
// selected chip clears its row, any other chip moves the row's choice to it.
Choice pressModel(Choice c, ModelClass m);
Choice pressEffort(Choice c, EffortLevel e);

struct Chip {
    std::string label;
    bool isNow = false;
    bool isSelected = false;
    bool costsMore = false;
    bool enabled = true;
    std::string help;
    bool operator==(const Chip&) const = default;
};

struct ModelChip {
    ModelClass model = ModelClass::opus;
    Chip chip;
    bool operator==(const ModelChip&) const = default;
};

struct EffortChip {
    EffortLevel effort = EffortLevel::high;
    Chip chip;
    bool operator==(const EffortChip&) const = default;
};

enum class ResultTone { warn, good, crit };

inline constexpr const char* placeholder = "Pick a model or an effort level to see where the week would land instead.";
// In place of the placeholder for a week at its cap: the lockout holds it there until the
// reset, whatever the rest of the week would run on.
inline constexpr const char* spentPrompt =
    "The week's cap is reached: no model or effort change moves it before the reset.";

struct Panel {
    std::vector<ModelChip> modelChips;   // priced classes, cheapest first
    std::vector<EffortChip> effortChips; // all five levels
    std::optional<std::string> modelNote;
    std::string effortNote;
    bool changed = false;                // shows Reset and the result
    double factor = 1;
    double landing = 0;
    std::string resultText;              // "lands ≈83%" or "lands ≈1.23× typical"
    ResultTone tone = ResultTone::warn;
    std::optional<std::string> outcome;  // "inside the cap" / "runs out …"
    bool showsEstimate = false;          // the "est." mark
    std::string prompt = placeholder;    // the result row while nothing is changed
    bool operator==(const Panel&) const = default;
};

// The classes offered as chips: those priced above 0 except `other`, cheapest first (stable).
std::vector<ModelClass> offeredModels(const WhatIfSpace& space);

// The class with the largest share (equal shares: the smaller raw name); absent when empty.
std::optional<ModelClass> dominantFamily(const WhatIfSpace& space);

// Sum of share x multiplier (an absent multiplier counts 1); 0 for an empty mix.
double blendedFamilyCost(const WhatIfSpace& space);

// The panel for the week, its space and the choice; dates in `zone`. A week at its cap
// offers no chip and shows no result, only spentPrompt, and no trace of the choice: it is
// the panel of no choice at all. Never throws.
Panel panel(const WeekSeries& s, const WhatIfSpace& space, const Choice& c, const platform::TimeZone& zone);

inline constexpr const char* estimateHelp =
    "Effort's cost isn't published and can't be measured from these logs \u2014 and it moves only the output "
    "share of your burn, so this is a floor.";

} // namespace brimwell::WhatIf
