#pragma once

#include "RavenmoorApp/Logic/ChartBucket.hpp"
#include "UsageModel/WeekSeries.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace brimwell {

// The plain facts of one week-chart picture of the developer dumps: its colour and its
// file names. The picture's tint follows the landing like the dashboard's, except that a
// comfortable week is green here rather than cyan.
struct WeekPicture {
    WeekPicture() = delete;

    enum class Tint { good, warn, crit };

    // warn on the typical-weeks scale; else by the week's standing (WeekCopy): over crit,
    // close warn, comfortable good.
    static Tint tint(const WeekSeries& series);

    // "week-" + name + "-" + scheme + ".png", scheme being "light" or "dark".
    static std::string fileName(std::string_view name, std::string_view scheme);

    // The legend: each bucket with some use in one of the week's session bars, in the
    // order opus, fable, sonnet, other (Haiku counts as other); empty without bars.
    static std::vector<ChartBucket> legendBuckets(const WeekSeries& series);

    // "Opus", "Fable", "Sonnet", "Haiku & other".
    static std::string_view legendLabel(ChartBucket bucket);

    // The what-if choice a picture shows: Sonnet at medium effort for "over", nothing for
    // every other name.
    static bool showsWhatIfChoice(std::string_view name) { return name == "over"; }
};

} // namespace brimwell
