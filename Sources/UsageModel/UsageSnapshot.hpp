#pragma once

#include <optional>
#include <vector>

#include "Platform/Date.hpp"
#include "UsageModel/DayCell.hpp"
#include "UsageModel/IngestProgress.hpp"
#include "UsageModel/JsonFwd.hpp"
#include "UsageModel/LiveModel.hpp"
#include "UsageModel/ModelBreakdown.hpp"
#include "UsageModel/Projection.hpp"
#include "UsageModel/Recommendation.hpp"
#include "UsageModel/SessionBlock.hpp"
#include "UsageModel/Verdict.hpp"
#include "UsageModel/WeekSeries.hpp"
#include "UsageModel/WindowKind.hpp"
#include "UsageModel/WindowState.hpp"

namespace brimwell {

// Everything one refresh pass computed: the one record the whole interface shows.
struct UsageSnapshot {
    Date generatedAt;                     // the pass's `now`
    std::vector<WindowState> meters;      // in WindowKind order, at most one per kind
    WindowKind binding = WindowKind::weeklyAll;
    Verdict verdict;
    Projection bindingProjection;
    std::vector<Projection> projections;  // one per meter, in the order of meters
    std::vector<SessionBlock> weekSessions;
    std::optional<WeekSeries> weekSeries; // absent without a weeklyAll window
    std::optional<double> sessionCapInLogUnits;
    ModelBreakdown models;
    std::vector<DayCell> calendar;
    std::optional<Recommendation> recommendation;
    LiveModel live;
    IngestProgress ingest;

    // The first meter of the binding window; absent when there is none.
    std::optional<WindowState> bindingMeter() const;

    // Whether `meter.used` is a share of its window's limit: tied to a status-line reading in
    // this window, or the session scaled by the learned cap. Otherwise it is the raw log
    // measure, a share of nothing, which neither a figure nor advice may present as one.
    bool limitKnown(const WindowState& meter) const;

    // The placeholder shown until the first pass: no meters, a warming-up verdict, an empty
    // live model and an ingest that has not started.
    static UsageSnapshot warmingUp(Date now);

    bool operator==(const UsageSnapshot&) const = default;
};

void to_json(nlohmann::json& j, const UsageSnapshot& s);
void from_json(const nlohmann::json& j, UsageSnapshot& s);

} // namespace brimwell
