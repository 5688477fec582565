/*
 * Maps chart buckets and severities onto palette colours for an appearance.
 */
#include "RavenmoorApp/Paint/Theme.hpp"

#include "RavenmoorApp/Paint/Palette.hpp"

namespace brimwell {

QColor chartBucketColor(ChartBucket bucket, Appearance a) {
    switch (bucket) {
    case ChartBucket::opus: return Palette::dynamic({0.85, 0.35, 0.15}, {0.88, 0.39, 0.19}, a);
    case ChartBucket::fable: return Palette::dynamic({0.8, 0.3, 0.71}, {0.62, 0.28, 0.55}, a);
    case ChartBucket::sonnet: return Palette::dynamic({0.22, 0.53, 0.9}, {0.16, 0.47, 0.84}, a);
    // other breaks out to the green default below, which also serves any value the switch does not
    // name.
    case ChartBucket::other: break;
    }
    return Palette::dynamic({0.1, 0.62, 0.44}, {0.1, 0.61, 0.43}, a);
}

std::array<QColor, 2> severityRamp(Severity severity, Appearance a) {
    switch (severity) {
    case Severity::green: return {Palette::good(a), Palette::cyan(a)};
    case Severity::amber: return {Palette::warn(a), Palette::warnHot(a)};
    // red breaks out to crit and critHot, which are also returned for any value not listed.
    case Severity::red: break;
    }
    return {Palette::crit(a), Palette::critHot(a)};
}

} // namespace brimwell
