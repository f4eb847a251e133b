#include "ChartScale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace chart {

VoltageScale automaticVoltageScale(const QList<QPointF> &points, int maxIntervals)
{
    maxIntervals = std::max(1, maxIntervals);
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const QPointF &p : points) {
        if (std::isfinite(p.y())) {
            lo = std::min(lo, p.y());
            hi = std::max(hi, p.y());
        }
    }
    if (lo > hi)
        return {};

    const bool nonNegative = lo >= 0.0;
    const double margin = hi > lo ? (hi - lo) * 0.02 : 0.005;
    lo -= margin;
    hi += margin;
    // A curve above zero keeps its axis above zero.
    if (nonNegative)
        lo = std::max(lo, 0.0);

    // Steps in hundredths of a volt: 1, 2, 5, 10, 20, 50, ...
    for (double decade = 1.0;; decade *= 10.0) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            const double hundredths = factor * decade;
            const double first = std::floor(lo * 100.0 / hundredths);
            double last = std::ceil(hi * 100.0 / hundredths);
            if (last <= first)
                last = first + 1;
            if (last - first <= maxIntervals || !std::isfinite(last - first))
                return {first * hundredths / 100.0, last * hundredths / 100.0, hundredths / 100.0, int(last - first)};
        }
    }
}

int PixelAxis::slotOf(double value) const
{
    const double pixel = origin + (value - low) * perUnit;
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
