#pragma once

#include <span>

// Where a test's record has a hole: a step between two measurements longer than three
// of its usual periods (the median step). A chart draws such a hole as a break.
namespace gaps {

inline constexpr double PeriodsInAGap = 3.0;

// The longest step that is no gap, in the times' unit: PeriodsInAGap times the median of
// the positive steps between consecutive times (in ascending order). Infinite with fewer
// than two positive steps, where nothing tells a hole from the period.
double longestStep(std::span<const double> ascendingTimes);

} // namespace gaps
