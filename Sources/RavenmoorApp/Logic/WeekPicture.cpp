#include "RavenmoorApp/Logic/WeekPicture.hpp"

#include <algorithm>

namespace brimwell {

WeekPicture::Tint WeekPicture::tint(const WeekSeries& series) {
    if (series.scale == SeriesScale::typicalWeeks) {
        return Tint::warn;
    }
    const double landing = series.coneLikelyEnd.used;
    const double ratio = series.limitLevel ? landing / std::max(*series.limitLevel, 1e-9) : landing;
    if (ratio > 1.05) {
        return Tint::crit;
    }
    if (ratio >= 0.95) {
        return Tint::warn;
    }
    return Tint::good;
}

std::vector<ChartBucket> WeekPicture::legendBuckets(const WeekSeries& series) {
    std::vector<ChartBucket> drawn;
    for (const ChartBucket bucket : allChartBuckets) {
        const bool used = std::any_of(series.sessions.begin(), series.sessions.end(), [bucket](const SessionBar& bar) {
            return std::any_of(bar.byModelClass.begin(), bar.byModelClass.end(), [bucket](const auto& entry) {
                return chartBucket(entry.first) == bucket && entry.second > 0;
            });
        });
        if (used) {
            drawn.push_back(bucket);
        }
    }
    return drawn;
}

std::string_view WeekPicture::legendLabel(ChartBucket bucket) {
    switch (bucket) {
    case ChartBucket::opus: return "Opus";
    case ChartBucket::fable: return "Fable";
    case ChartBucket::sonnet: return "Sonnet";
    case ChartBucket::other: break;
    }
    return "Haiku & other";
}

std::string WeekPicture::fileName(std::string_view name, std::string_view scheme) {
    std::string file = "week-";
    file += name;
    file += '-';
    file += scheme;
    file += ".png";
    return file;
}

} // namespace brimwell
