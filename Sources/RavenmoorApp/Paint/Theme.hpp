#pragma once

#include <array>

#include <QColor>

#include "RavenmoorApp/Logic/Appearance.hpp"
#include "RavenmoorApp/Logic/ChartBucket.hpp"
#include "UsageModel/Verdict.hpp"

namespace brimwell {

// The colour of a model-class bucket in charts, for the given appearance (alpha 1).
QColor chartBucketColor(ChartBucket bucket, Appearance appearance);

// The base and the hotter end of a severity's gradient: green → good, cyan; amber → warn,
// warnHot; red → crit, critHot.
std::array<QColor, 2> severityRamp(Severity severity, Appearance appearance);

} // namespace brimwell
