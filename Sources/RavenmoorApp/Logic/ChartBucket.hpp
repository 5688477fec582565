#pragma once

#include <array>
#include <map>
#include <string_view>
#include <utility>

#include "UsageModel/ModelClass.hpp"

namespace brimwell {

// The colour groups of model classes in charts, in drawing order: Haiku and the rest share
// one colour, Opus and Fable keep their own.
enum class ChartBucket { opus, fable, sonnet, other };

constexpr std::array<ChartBucket, 4> allChartBuckets{ChartBucket::opus, ChartBucket::fable,
                                                     ChartBucket::sonnet, ChartBucket::other};

// The chart group of a class: opus, fable and sonnet their own, haiku and other -> other.
constexpr ChartBucket chartBucket(ModelClass c) {
    switch (c) {
    case ModelClass::opus: return ChartBucket::opus;
    case ModelClass::fable: return ChartBucket::fable;
    case ModelClass::sonnet: return ChartBucket::sonnet;
    case ModelClass::haiku:
    case ModelClass::other: break;
    }
    return ChartBucket::other;
}

// "Opus", "Fable", "Sonnet", "Haiku & other".
std::string_view chartBucketName(ChartBucket b);

// A model mix summed per chart group: always four pairs in the order opus, fable, sonnet,
// other, 0 for a group nothing fell into. Never throws.
std::array<std::pair<ChartBucket, double>, 4> chartBucketed(const std::map<ModelClass, double>& mix);

} // namespace brimwell
