#pragma once

#include "UsageModel/JsonFwd.hpp"
#include "UsageModel/RawEnum.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>

namespace brimwell {

// The family of the model that produced an assistant turn.
enum class ModelClass : std::uint8_t { opus, fable, sonnet, haiku, other };

// The groups in which forecasts treat model families. Opus and Fable share one weekly cap.
enum class ModelBucket { opusClass, sonnet, other };

template <>
struct RawEnumTraits<ModelClass> {
    static constexpr std::array<RawCase<ModelClass>, 5> cases{{
        BRIMWELL_RAW_CASE(ModelClass, opus),
        BRIMWELL_RAW_CASE(ModelClass, fable),
        BRIMWELL_RAW_CASE(ModelClass, sonnet),
        BRIMWELL_RAW_CASE(ModelClass, haiku),
        BRIMWELL_RAW_CASE(ModelClass, other),
    }};
};

template <>
struct RawEnumTraits<ModelBucket> {
    static constexpr std::array<RawCase<ModelBucket>, 3> cases{{
        BRIMWELL_RAW_CASE(ModelBucket, opusClass),
        BRIMWELL_RAW_CASE(ModelBucket, sonnet),
        BRIMWELL_RAW_CASE(ModelBucket, other),
    }};
};

// The class of a logged model name: the first of "fable", "opus", "sonnet", "haiku" that the
// lower-cased name contains, else `other` (also for the empty name). Never fails.
ModelClass modelClassFromRawModel(std::string_view rawModel);

// "Opus", "Fable", "Sonnet", "Haiku", "Other".
std::string_view displayName(ModelClass c);

// True for the classes whose turns count toward the weekly Opus window (opus, fable).
constexpr bool isOpusClass(ModelClass c) { return c == ModelClass::opus || c == ModelClass::fable; }

// The forecast group of a class: opus/fable -> opusClass, sonnet -> sonnet, haiku/other -> other.
constexpr ModelBucket bucket(ModelClass c) {
    switch (c) {
    case ModelClass::opus:
    case ModelClass::fable: return ModelBucket::opusClass;
    case ModelClass::sonnet: return ModelBucket::sonnet;
    case ModelClass::haiku:
    case ModelClass::other: break;
    }
    return ModelBucket::other;
}

// "Opus-class", "Sonnet", "Haiku & other".
std::string_view label(ModelBucket b);

// The values of a per-class map summed per bucket: exactly three pairs in the order opusClass,
// sonnet, other, 0 for a bucket the map has no class of.
std::array<std::pair<ModelBucket, double>, 3> bucketed(const std::map<ModelClass, double>& byClass);

BRIMWELL_DECLARE_RAW_ENUM_JSON(ModelClass);
BRIMWELL_DECLARE_RAW_ENUM_JSON(ModelBucket);

} // namespace brimwell
