#include "RavenmoorApp/Logic/WeekPicture.hpp"

#include "RavenmoorApp/Logic/DashboardModel.hpp"
#include "RavenmoorApp/Logic/SessionDetail.hpp"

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

std::vector<ChartBucket> WeekPicture::legendBuckets(const WeekSeries& series) { return Dashboard::drawnBuckets(series); }

std::string_view WeekPicture::legendLabel(ChartBucket bucket) { return SessionDetail::bucketName(bucket); }

std::string WeekPicture::fileName(std::string_view name, std::string_view scheme) {
    std::string file = "week-";
    file += name;
    file += '-';
    file += scheme;
    file += ".png";
    return file;
}

} // namespace brimwell
