#pragma once

#include "Platform/Date.hpp"
#include "UsageModel/Projection.hpp"
#include "UsageModel/Verdict.hpp"
#include "UsageModel/WindowKind.hpp"
#include "UsageModel/WindowState.hpp"

#include <vector>

// Picks the window that binds (the one that stops the user first, else the one that ends
// fullest) and words the one-line judgement about it.
namespace brimwell::BindingResolver {

struct Input {
    WindowState state;
    Projection projection;
    bool operator==(const Input&) const = default;
};

// The binding window: of the inputs projected to breach, the earliest likely crossing
// (absent = far future; ties to the earlier input); else the largest end fraction (ties to
// the earlier input); weeklyAll for an empty list.
WindowKind resolve(const std::vector<Input>& inputs);

// The verdict on the first input of kind `binding`; the fixed "Nothing projected..." verdict
// when there is none. `now` dates the durations in the texts; a window whose likely empty
// moment is at or before `now`, or whose meter is at its limit without a breach (no reset
// known), reads as already reached, with the time to its reset.
Verdict verdict(WindowKind binding, const std::vector<Input>& inputs, Date now);

} // namespace brimwell::BindingResolver
