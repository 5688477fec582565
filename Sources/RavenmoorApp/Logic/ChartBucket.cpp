/*
 * Folds model classes into the four chart colour groups and sums a mix keyed by class per group.
 */
#include "RavenmoorApp/Logic/ChartBucket.hpp"

namespace brimwell {

ChartBucket chartBucket(ModelClass modelClass) {
    switch (modelClass) {
    case ModelClass::opus: return ChartBucket::opus;
    case ModelClass::fable: return ChartBucket::fable;
    case ModelClass::sonnet: return ChartBucket::sonnet;
    // Haiku shares other's colour; the return after the switch also covers any unlisted value.
    case ModelClass::haiku:
    case ModelClass::other: break;
    }
    return ChartBucket::other;
}

std::array<std::pair<ChartBucket, double>, 4> chartBucketed(const std::map<ModelClass, double>& mix) {
    std::array<std::pair<ChartBucket, double>, 4> sums{};
    for (std::size_t i = 0; i < sums.size(); ++i) sums[i] = {allChartBuckets[i], 0.0};
    for (const auto& [modelClass, value] : mix) {
        // Indexing by the enum value needs allChartBuckets in declaration order, so sums[i] is
        // bucket i; classes that share a bucket add up.
        sums[static_cast<std::size_t>(chartBucket(modelClass))].second += value;
    }
    return sums;
}

} // namespace brimwell
