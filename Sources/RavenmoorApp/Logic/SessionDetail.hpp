#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/TimeZone.hpp"
#include "RavenmoorApp/Logic/ChartBucket.hpp"
#include "UsageModel/SessionBar.hpp"
#include "UsageModel/SeriesPoint.hpp"

namespace brimwell::SessionDetail {

// One session bar as text: its cap figure in a long and a short form, its model mix, its
// cost of the week and a plain multi-line summary. Pure; dates in the given zone.

// A chart bucket's name: "Opus", "Fable", "Sonnet", "Haiku & other".
std::string_view bucketName(ChartBucket b);

// Whole percent followed by "%" (halves away from zero); "—" for a value with none.
std::string pct(double fraction);

// The cap figure in long form ("83% of the 5h cap", "≈104% of the 5h cap", "over cap on
// this estimate"); absent for an uncalibrated session.
std::optional<std::string> capText(const SessionBar& bar);

// The cap figure in short form ("83% of cap", "over cap"), an em dash when uncalibrated.
std::string capCompact(const SessionBar& bar);

struct MixEntry {
    ChartBucket bucket = ChartBucket::other;
    double share = 0;
    bool operator==(const MixEntry&) const = default;
};

// The buckets with a share above 0.005, largest first; equal shares keep the bucket order.
std::vector<MixEntry> mixBreakdown(const SessionBar& bar);

// The session's cost of the week: "12.3% of the week" or "0.50× a typical week".
std::string weekCost(const SessionBar& bar, SeriesScale scale);

// The footnote under the cap figure: how the figure was reached; absent when measured.
std::optional<std::string> capFootnote(const SessionBar& bar);

// The summary in lines (time span and length, cost, cap line, mix line when there is a mix),
// joined by line feeds.
std::string plainText(const SessionBar& bar, SeriesScale scale, const platform::TimeZone& zone);

} // namespace brimwell::SessionDetail
