#pragma once

#include <QList>

#include <algorithm>
#include <cmath>
#include <vector>

// Holes in a test's measurements. The instrument measures at a fixed period; more than
// three periods without a measurement means measurements were lost (the link or the
// instrument's memory), which the chart shows as a break in its line and the analysis
// counts, never bridged by a straight segment. The one rule for every reader of a test.
namespace gaps {

inline constexpr double GapPeriods = 3.0;

// A step between consecutive measurements (in time order) that is a hole: longer than
// GapPeriods periods. The step and the period in one unit, whichever it is.
constexpr bool isGap(double step, double period)
{
    return period > 0.0 && step > GapPeriods * period;
}

// The measurement period the times show: the median of the positive steps between
// consecutive times, so that holes, a restart or a duplicate do not move it. 0 with
// fewer than two distinct times. `sorted` in time order; `timeOf` reads one's time.
template<class List, class TimeOf> double typicalStep(const List &sorted, TimeOf timeOf)
{
    std::vector<double> steps;
    steps.reserve(sorted.size() > 0 ? std::size_t(sorted.size() - 1) : 0);
    for (qsizetype i = 1; i < qsizetype(sorted.size()); ++i) {
        const double step = timeOf(sorted[i]) - timeOf(sorted[i - 1]);
        if (step > 0.0 && std::isfinite(step))
            steps.push_back(step);
    }
    if (steps.empty())
        return 0.0;
    const auto middle = steps.begin() + std::ptrdiff_t(steps.size() / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    return *middle;
}

struct Gap {
    qsizetype before = 0; // the last measurement before the hole; the one after it ends it
    double from = 0.0; // its time and the next one's
    double to = 0.0;
};

// Every hole between consecutive measurements of `sorted` (in time order), in order.
template<class List, class TimeOf> QList<Gap> findGaps(const List &sorted, double period, TimeOf timeOf)
{
    QList<Gap> found;
    for (qsizetype i = 1; i < qsizetype(sorted.size()); ++i) {
        const double from = timeOf(sorted[i - 1]);
        const double to = timeOf(sorted[i]);
        if (isGap(to - from, period))
            found.append({i - 1, from, to});
    }
    return found;
}

} // namespace gaps
