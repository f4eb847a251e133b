#include "MeasurementGaps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace gaps {

double longestStep(std::span<const double> ascendingTimes)
{
    std::vector<double> steps;
    steps.reserve(ascendingTimes.size());
    for (size_t i = 1; i < ascendingTimes.size(); ++i) {
        const double step = ascendingTimes[i] - ascendingTimes[i - 1];
        // Equal times (a line repeated) say nothing of the period.
        if (step > 0 && std::isfinite(step))
            steps.push_back(step);
    }
    if (steps.size() < 2)
        return std::numeric_limits<double>::infinity();
    const auto middle = steps.begin() + std::ptrdiff_t(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return PeriodsInAGap * *middle;
}

} // namespace gaps
