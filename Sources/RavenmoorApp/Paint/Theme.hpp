#pragma once

#include <QColor>

#include "RavenmoorApp/Logic/Appearance.hpp"
#include "RavenmoorApp/Logic/ChartBucket.hpp"

namespace brimwell {

// The colour of a model-class bucket in charts, for the given appearance (alpha 1).
QColor chartBucketColor(ChartBucket bucket, Appearance appearance);

} // namespace brimwell
