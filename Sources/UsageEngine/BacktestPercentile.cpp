/*
 * Takes the nearest-rank percentile by sorting a copy and reading index floor(p × n), clamped into
 * the list; an empty list gives 0.
 */
#include "UsageEngine/BacktestPercentile.hpp"

#include "Platform/Numeric.hpp"

#include <algorithm>
#include <cmath>

namespace brimwell::Backtest {

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    // NaNs sort after every number.
    std::sort(values.begin(), values.end(),
              [](double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
    // With n = 10, p = 0.9 reads index 9 and p = 0.5 reads index 5. A p outside 0..1 is clamped to
    // the ends.
    double position = std::floor(p * static_cast<double>(values.size()));
    std::int64_t index = platform::saturatingInt64(position);
    index = std::clamp<std::int64_t>(index, 0, static_cast<std::int64_t>(values.size()) - 1);
    return values[static_cast<std::size_t>(index)];
}

} // namespace brimwell::Backtest
