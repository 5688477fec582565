#include "RavenmoorApp/Logic/ChartBucket.hpp"

namespace brimwell {

std::string_view chartBucketName(ChartBucket b) {
    switch (b) {
    case ChartBucket::opus: return "Opus";
    case ChartBucket::fable: return "Fable";
    case ChartBucket::sonnet: return "Sonnet";
    case ChartBucket::other: break;
    }
    return "Haiku & other";
}

std::array<std::pair<ChartBucket, double>, 4> chartBucketed(const std::map<ModelClass, double>& mix) {
    std::array<std::pair<ChartBucket, double>, 4> sums{{{ChartBucket::opus, 0.0},
                                                         {ChartBucket::fable, 0.0},
                                                         {ChartBucket::sonnet, 0.0},
                                                         {ChartBucket::other, 0.0}}};
    for (const auto& [cls, value] : mix) sums[static_cast<std::size_t>(chartBucket(cls))].second += value;
    return sums;
}

} // namespace brimwell
