/*
 * Supplies the week picture's tint, legend buckets, legend labels and file name. It takes the
 * standing from WeekCopy, the buckets from Dashboard and the labels from SessionDetail, so the
 * picture agrees with the dashboard's words and chart.
 */
#include "RavenmoorApp/Logic/WeekPicture.hpp"

#include "RavenmoorApp/Logic/DashboardModel.hpp"
#include "RavenmoorApp/Logic/SessionDetail.hpp"
#include "RavenmoorApp/Logic/WeekCopy.hpp"

namespace brimwell {

WeekPicture::Tint WeekPicture::tint(const WeekSeries& series) {
    if (series.scale == SeriesScale::typicalWeeks) {
        return Tint::warn;
    }
    // The standing the week's words take, so that a week at its cap is red here as well.
    switch (WeekCopy::standing(series)) {
    case WeekCopy::Standing::over: return Tint::crit;
    case WeekCopy::Standing::close: return Tint::warn;
    case WeekCopy::Standing::comfortable: break;
    }
    // A comfortable standing maps to good, and the typical-weeks scale is always warn.
    return Tint::good;
}

std::vector<ChartBucket> WeekPicture::legendBuckets(const WeekSeries& series) { return Dashboard::drawnBuckets(series); }

std::string_view WeekPicture::legendLabel(ChartBucket bucket) { return SessionDetail::bucketName(bucket); }

// For example, name "a" with scheme "dark" gives "week-a-dark.png".
std::string WeekPicture::fileName(std::string_view name, std::string_view scheme) {
    std::string file = "week-";
    file += name;
    file += '-';
    file += scheme;
    file += ".png";
    return file;
}

} // namespace brimwell
