#pragma once

#include <optional>
#include <string>
#include <vector>

#include "RavenmoorApp/Logic/ChartBucket.hpp"
#include "UsageModel/ModelBreakdown.hpp"

namespace brimwell::ModelsMix {

// The Models tab: the week's use per model class as one stacked bar and a legend.

struct Row {
    ModelClass model = ModelClass::opus;
    ChartBucket bucket = ChartBucket::other; // colour
    double share = 0;
    std::string name;    // "Opus"
    std::string percent; // "62%"
    bool operator==(const Row&) const = default;
};

// The classes in use (value above 0), largest first; equal values keep the class order.
// Empty when the total is not above 0.
std::vector<Row> rows(const ModelBreakdown& models);

// Opus and Fable together as a share of the total; 0 when the total is not above 0.
double opusClassShare(const ModelBreakdown& models);

// The shared-cap sentence, only when both Opus and Fable are in use.
std::optional<std::string> sharedCapNote(const ModelBreakdown& models);

// The bar's segment widths for a bar of width w: the 1.5-point gaps come off first, the rest
// is shared by share, and no segment is narrower than 3 points.
std::vector<double> segmentWidths(const std::vector<Row>& rows, double width);

inline constexpr const char* emptyText = "No usage recorded this week yet.";

} // namespace brimwell::ModelsMix
