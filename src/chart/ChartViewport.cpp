#include "ChartViewport.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace chart {

AxisRange withinLimits(AxisRange range, const RangeLimits &limits)
{
    if (std::isnan(range.min) || std::isnan(range.max))
        return {0.0, 1.0};
    const double largest = limits.largestValue;
    range.min = std::clamp(range.min, -largest, largest);
    range.max = std::clamp(range.max, -largest, largest);
    if (range.min > range.max)
        std::swap(range.min, range.max);
    const double magnitude = std::max(std::abs(range.min), std::abs(range.max));
    const double smallest = std::max(limits.smallestSpan, magnitude * 1e-9);
    if (!(range.span() >= smallest)) {
        const double middle = std::clamp(range.middle(), -largest + smallest, largest - smallest);
        range = {middle - smallest / 2, middle + smallest / 2};
    }
    return range;
}

AxisRange zoomedAbout(const AxisRange &range, double anchor, double factor, const RangeLimits &limits)
{
    if (!std::isfinite(anchor) || !(factor > 0) || !std::isfinite(factor))
        return withinLimits(range, limits);
    // Scaled differences keep every value finite where the sum would not.
    return withinLimits({anchor - (anchor - range.min) * factor, anchor + (range.max - anchor) * factor}, limits);
}

AxisRange pannedBy(const AxisRange &range, double delta, const RangeLimits &limits)
{
    if (!std::isfinite(delta))
        return withinLimits(range, limits);
    AxisRange moved{range.min + delta, range.max + delta};
    // At an end of the limits the view stops there rather than shrinking.
    if (moved.min < -limits.largestValue)
        moved = {-limits.largestValue, -limits.largestValue + range.span()};
    else if (moved.max > limits.largestValue)
        moved = {limits.largestValue - range.span(), limits.largestValue};
    return withinLimits(moved, limits);
}

double niceStep(double span, int maxSteps)
{
    maxSteps = std::max(1, maxSteps);
    if (!(span > 0) || !std::isfinite(span))
        return 1.0;
    const double rough = span / maxSteps;
    double decade = std::pow(10.0, std::floor(std::log10(rough)));
    for (int guard = 0; guard < 4; ++guard, decade *= 10.0) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            if (factor * decade >= rough)
                return factor * decade;
        }
    }
    return rough;
}

int minorTicksForStep(double step)
{
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
    return std::abs(mantissa - 2.0) < 0.5 ? 3 : 4;
}

double labelStep(const AxisRange &range, int most)
{
    most = std::max(2, most);
    const double span = range.span();
    if (!(span > 0) || !std::isfinite(span))
        return 1.0;
    const auto labels = [&](double step) { return std::floor(range.max / step) - std::ceil(range.min / step) + 1; };
    double decade = std::pow(10.0, std::floor(std::log10(span / most)) - 1);
    for (int guard = 0; guard < 8; ++guard, decade *= 10.0) {
        for (const double factor : {1.0, 2.0, 2.5, 5.0}) {
            if (labels(factor * decade) <= most)
                return factor * decade;
        }
    }
    return span;
}

QList<double> ticksWithin(const AxisRange &range, double step, int most)
{
    QList<double> ticks;
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(range.min) || !std::isfinite(range.max))
        return ticks;
    // A hair of tolerance: a tick computed at the range's end still counts.
    const double slack = 1e-9 * step;
    const double first = std::ceil((range.min - slack) / step);
    const double last = std::floor((range.max + slack) / step);
    for (double k = first; k <= last && ticks.size() <= most; ++k)
        ticks.append(k * step);
    return ticks;
}

std::optional<qsizetype> nearestPoint(const QList<QPointF> &points, qsizetype from, qsizetype to, const QPointF &target,
    double xPixelsPerUnit, double yPixelsPerUnit)
{
    from = std::max<qsizetype>(0, from);
    to = std::min(points.size(), to);
    if (from >= to)
        return std::nullopt;
    const auto distance = [&](qsizetype i) {
        return std::hypot((points[i].x() - target.x()) * xPixelsPerUnit, (points[i].y() - target.y()) * yPixelsPerUnit);
    };
    const qsizetype start = std::lower_bound(points.cbegin() + from, points.cbegin() + to, target.x(),
                                [](const QPointF &p, double x) { return p.x() < x; }) -
        points.cbegin();
    std::optional<qsizetype> best;
    double bestDistance = std::numeric_limits<double>::infinity();
    const auto consider = [&](qsizetype i) {
        const double d = distance(i);
        if (!best || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    };
    // Outwards from the pointer's x, until a point is farther in x alone than the best.
    for (qsizetype i = start; i < to && !(std::abs(points[i].x() - target.x()) * xPixelsPerUnit > bestDistance); ++i)
        consider(i);
    for (qsizetype i = start - 1; i >= from && !(std::abs(points[i].x() - target.x()) * xPixelsPerUnit > bestDistance);
         --i)
        consider(i);
    return best;
}

} // namespace chart
