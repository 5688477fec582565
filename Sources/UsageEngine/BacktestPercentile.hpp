#pragma once

#include <vector>

namespace brimwell::Backtest {

// The element at index floor(p x count) of the values sorted ascending, the index kept
// within 0...count - 1 (p = 0.5 on an even count gives the upper middle value); 0 for an
// empty list. A NaN p gives the smallest element, an infinite one the nearer end.
double percentile(std::vector<double> values, double p);

} // namespace brimwell::Backtest
