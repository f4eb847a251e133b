#include "ChartScale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace chart {

VoltageScale automaticVoltageScale(const QList<QPointF> &points, int maxIntervals)
{
    // Without a finite point lo stays above hi, which the overload below answers with the default
    // scale.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const QPointF &p : points) {
        if (std::isfinite(p.y())) {
            lo = std::min(lo, p.y());
            hi = std::max(hi, p.y());
        }
    }
    return automaticVoltageScale(lo, hi, maxIntervals);
}

VoltageScale automaticVoltageScale(double lowest, double highest, int maxIntervals, double minimumStep)
{
    // The negated comparison also turns away NaN, for which each ordering test is false.
    if (!(lowest <= highest) || !std::isfinite(lowest) || !std::isfinite(highest) || !(minimumStep > 0))
        return {};
    // Two at least: a span across zero has no single step with labelled ends.
    maxIntervals = std::clamp(maxIntervals, 2, 1000);
    // Far beyond anything measured, and small enough that no sum below overflows.
    lowest = std::clamp(lowest, -VoltageAxisLimit, VoltageAxisLimit);
    highest = std::clamp(highest, -VoltageAxisLimit, VoltageAxisLimit);

    const bool nonNegative = lowest >= 0.0;
    // Equal values have no span to take two percent of, so half a minimum step each side opens
    // one.
    const double margin = highest > lowest ? (highest - lowest) * 0.02 : minimumStep / 2;
    double lo = lowest - margin;
    double hi = highest + margin;
    // A curve above zero keeps its axis above zero.
    if (nonNegative)
        lo = std::max(lo, 0.0);

    // Steps of 1, 2 and 5 times a power of ten, in units of the minimum step; the search
    // starts near the step the span needs, and never below what the magnitude can resolve.
    const double resolution = std::max(std::abs(lo), std::abs(hi)) * 1e-12 / minimumStep;
    // For 12.0 to 12.5 V, ten intervals and a 0.01 V minimum, the padded span is 52 minimum steps,
    // so 5.2 are needed and the search starts at decade 1. Steps of 0.01, 0.02 and 0.05 V give 52,
    // 27 and 12 intervals; 0.1 V gives 7, from 11.9 to 12.6 V.
    const double needed = std::max((hi - lo) / minimumStep / maxIntervals, resolution);
    double decade = needed > 1.0 ? std::pow(10.0, std::floor(std::log10(needed))) : 1.0;
    for (; std::isfinite(decade * 10.0); decade *= 10.0) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            const double step = factor * decade * minimumStep;
            const double first = std::floor(lo / step);
            double last = std::ceil(hi / step);
            // Both ends can round to one multiple of the step; a further interval keeps the axis
            // from having no length.
            if (last <= first)
                last = first + 1;
            // Rounding the ends outwards can add intervals, so the count is tested after it and
            // not taken from the span.
            if (last - first <= maxIntervals)
                return {first * step, last * step, step, int(last - first)};
        }
    }
    return {lo, hi, hi - lo, 1}; // not reached for values within the limit
}

int PixelAxis::slotOf(double value) const
{
    const double pixel = origin + (value - low) * perUnit;
    // The range is tested before the conversion, since a double that does not fit an int has no
    // defined result. NaN fails the test and lands in -1 too.
    if (!(pixel >= 0.0))
        return -1;
    return pixel >= count ? count : int(pixel);
}

QList<QPointF> reduceToColumns(const QList<QPointF> &points, const PixelAxis &x)
{
    QList<QPointF> kept;
    kept.reserve(std::min<qsizetype>(points.size(), 4 * (qsizetype(x.count) + 2)));
    const qsizetype n = points.size();
    for (qsizetype i = 0; i < n;) {
        const int column = x.slotOf(points[i].x());
        qsizetype low = i, high = i, j = i + 1;
        for (; j < n && x.slotOf(points[j].x()) == column; ++j) {
            if (points[j].y() < points[low].y())
                low = j;
            if (points[j].y() > points[high].y())
                high = j;
        }
        std::array<qsizetype, 4> run{i, low, high, j - 1};
        std::sort(run.begin(), run.end());
        const auto end = std::unique(run.begin(), run.end());
        for (auto k = run.begin(); k != end; ++k)
            kept.append(points[*k]);
        i = j;
    }
    return kept;
}

QList<QPointF> reduceToCells(const QList<QPointF> &points, const PixelAxis &x, const PixelAxis &y)
{
    // The rows met in the current run: a row is met when it holds the run's first index.
    std::vector<qsizetype> metInRun(size_t(y.count) + 2, -1);
    QList<QPointF> kept;
    const qsizetype n = points.size();
    for (qsizetype i = 0; i < n;) {
        const int column = x.slotOf(points[i].x());
        qsizetype j = i;
        for (; j < n && x.slotOf(points[j].x()) == column; ++j) {
            qsizetype &met = metInRun[size_t(y.slotOf(points[j].y()) + 1)];
            if (met != i || j == i) {
                met = i;
                kept.append(points[j]);
            }
        }
        // The run's last point joins the line to the next column.
        if (j - 1 > i && kept.constLast() != points[j - 1])
            kept.append(points[j - 1]);
        i = j;
    }
    return kept;
}

} // namespace chart
