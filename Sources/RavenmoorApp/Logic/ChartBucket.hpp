#pragma once

#include <array>
#include <map>
#include <utility>

#include "UsageModel/ModelClass.hpp"

namespace brimwell {

// The colour groups of model classes in charts. Haiku has no colour of its own and folds
// into `other`; the colours live with the palette (Paint/Theme.hpp).
enum class ChartBucket { opus, fable, sonnet, other };

inline constexpr std::array<ChartBucket, 4> allChartBuckets{
    ChartBucket::opus, ChartBucket::fable, ChartBucket::sonnet, ChartBucket::other};

// The bucket a model class is drawn in: opus, fable and sonnet keep their own, haiku and
// other go to `other`.
ChartBucket chartBucket(ModelClass modelClass);

// A model mix summed per bucket: always four pairs in the order opus, fable, sonnet, other,
// 0 for a bucket nothing fell into.
std::array<std::pair<ChartBucket, double>, 4> chartBucketed(const std::map<ModelClass, double>& mix);

} // namespace brimwell
