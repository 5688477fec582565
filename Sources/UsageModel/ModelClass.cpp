#include "UsageModel/ModelClass.hpp"

#include "UsageModel/JsonForm.hpp"

#include <string>

namespace brimwell {

namespace {

// Lower-cases a model name far enough to find the four ASCII words: every ASCII letter, and
// the Kelvin sign (U+212A), the one non-ASCII character whose Unicode lower case is an ASCII
// letter ("k"). Other non-ASCII bytes are kept; none of them can complete one of the words.
std::string lowerForMatching(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            out.push_back(static_cast<char>(c - 'A' + 'a'));
        } else if (name.compare(i, 3, "\xE2\x84\xAA") == 0) {
            out.push_back('k');
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

} // namespace

ModelClass modelClassFromRawModel(std::string_view rawModel) {
    const std::string name = lowerForMatching(rawModel);
    // Fable comes first: a name can mention opus as a base while being a fable model.
    static constexpr std::pair<std::string_view, ModelClass> order[] = {
        {"fable", ModelClass::fable},
        {"opus", ModelClass::opus},
        {"sonnet", ModelClass::sonnet},
        {"haiku", ModelClass::haiku},
    };
    for (const auto& [word, cls] : order)
        if (name.find(word) != std::string::npos) return cls;
    return ModelClass::other;
}

std::string_view displayName(ModelClass c) {
    switch (c) {
    case ModelClass::opus: return "Opus";
    case ModelClass::fable: return "Fable";
    case ModelClass::sonnet: return "Sonnet";
    case ModelClass::haiku: return "Haiku";
    case ModelClass::other: break;
    }
    return "Other";
}

std::string_view label(ModelBucket b) {
    switch (b) {
    case ModelBucket::opusClass: return "Opus-class";
    case ModelBucket::sonnet: return "Sonnet";
    case ModelBucket::other: break;
    }
    return "Haiku & other";
}

std::array<std::pair<ModelBucket, double>, 3> bucketed(const std::map<ModelClass, double>& byClass) {
    std::map<ModelBucket, double> sums;
    for (const auto& [cls, value] : byClass) sums[bucket(cls)] += value;
    std::array<std::pair<ModelBucket, double>, 3> result{};
    const auto buckets = allCases<ModelBucket>();
    for (std::size_t i = 0; i < buckets.size(); ++i) {
        const auto it = sums.find(buckets[i]);
        result[i] = {buckets[i], it == sums.end() ? 0.0 : it->second};
    }
    return result;
}

BRIMWELL_DEFINE_RAW_ENUM_JSON(ModelClass)
BRIMWELL_DEFINE_RAW_ENUM_JSON(ModelBucket)

} // namespace brimwell
