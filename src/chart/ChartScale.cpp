#include "ChartScale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace chart {

VoltageScale automaticVoltageScale(const QList<QPointF> &points, int maxIntervals)
{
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
    if (!(lowest <= highest) || !std::isfinite(lowest) || !std::isfinite(highest) || !(minimumStep > 0))
        return {};
    // Two at least: a span across zero has no single step with labelled ends.
    maxIntervals = std::clamp(maxIntervals, 2, 1000);
    // Far beyond anything measured, and small enough that no sum below overflows.
    lowest = std::clamp(lowest, -VoltageAxisLimit, VoltageAxisLimit);
    highest = std::clamp(highest, -VoltageAxisLimit, VoltageAxisLimit);

    const bool nonNegative = lowest >= 0.0;
    const double margin = highest > lowest ? (highest - lowest) * 0.02 : minimumStep / 2;
    double lo = lowest - margin;
    double hi = highest + margin;
    // A curve above zero keeps its axis above zero.
    if (nonNegative)
        lo = std::max(lo, 0.0);

    // Steps of 1, 2 and 5 times a power of ten, in units of the minimum step; the search
    // starts near the step the span needs, and never below what the magnitude can resolve.
    const double resolution = std::max(std::abs(lo), std::abs(hi)) * 1e-12 / minimumStep;
    const double needed = std::max((hi - lo) / minimumStep / maxIntervals, resolution);
    double decade = needed > 1.0 ? std::pow(10.0, std::floor(std::log10(needed))) : 1.0;
    for (; std::isfinite(decade * 10.0); decade *= 10.0) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            const double step = factor * decade * minimumStep;
            const double first = std::floor(lo / step);
            double last = std::ceil(hi / step);
            if (last <= first)
                last = first + 1;
            if (last - first <= maxIntervals)
                return {first * step, last * step, step, int(last - first)};
        }
    }
    return {lo, hi, hi - lo, 1}; // not reached for values within the limit
}

int PixelAxis::slotOf(double value) const
{
    const double pixel = origin + (value - low) * perUnit;
    if (!(pixel >= 0.0))
        return -1;
    return pixel >= count ? count : int(pixel);
}

PixelAxis throughAffine(const PixelAxis &drawn, const Affine &t)
{
    return {t.inverse(drawn.low), drawn.perUnit * t.scale, drawn.origin, drawn.count};
}

void reduceRuns(const QList<QPointF> &points, qsizetype begin, qsizetype end, const PixelAxis &x, const PixelAxis &y,
    Reduce how, const Affine &tx, const Affine &ty, Reduction &into)
{
    const auto keep = [&](qsizetype i) { into.kept.append(QPointF(tx(points[i].x()), ty(points[i].y()))); };
    // The rows met in the current run: a row is met when it holds the run's first index.
    std::vector<qsizetype> metInRun(how == Reduce::Cells ? size_t(y.count) + 2 : 0, -1);
    for (qsizetype i = begin; i < end;) {
        into.lastRunStart = i;
        into.keptBeforeLastRun = into.kept.size();
        if (how == Reduce::Nothing) {
            keep(i++);
            continue;
        }
        const int column = x.slotOf(points[i].x());
        qsizetype j = i;
        if (how == Reduce::Columns) {
            qsizetype low = i, high = i;
            for (++j; j < end && x.slotOf(points[j].x()) == column; ++j) {
                if (points[j].y() < points[low].y())
                    low = j;
                if (points[j].y() > points[high].y())
                    high = j;
            }
            std::array<qsizetype, 4> run{i, low, high, j - 1};
            std::sort(run.begin(), run.end());
            const auto last = std::unique(run.begin(), run.end());
            for (auto k = run.begin(); k != last; ++k)
                keep(*k);
        } else {
            qsizetype lastKept = -1;
            for (; j < end && x.slotOf(points[j].x()) == column; ++j) {
                qsizetype &met = metInRun[size_t(y.slotOf(points[j].y()) + 1)];
                if (met != i || j == i) {
                    met = i;
                    keep(j);
                    lastKept = j;
                }
            }
            // The run's last point joins the line to the next column.
            if (lastKept != j - 1)
                keep(j - 1);
        }
        i = j;
    }
}

QList<QPointF> reduceToColumns(const QList<QPointF> &points, const PixelAxis &x)
{
    Reduction reduction;
    reduction.kept.reserve(std::min<qsizetype>(points.size(), 4 * (qsizetype(x.count) + 2)));
    reduceRuns(points, 0, points.size(), x, {}, Reduce::Columns, {}, {}, reduction);
    return reduction.kept;
}

QList<QPointF> reduceToCells(const QList<QPointF> &points, const PixelAxis &x, const PixelAxis &y)
{
    Reduction reduction;
    reduceRuns(points, 0, points.size(), x, y, Reduce::Cells, {}, {}, reduction);
    return reduction.kept;
}

std::pair<qsizetype, qsizetype> ScreenPoints::sliceOf(const QList<QPointF> &points, const ScreenFrame &frame) const
{
    const double from = frame.toX.inverse(frame.visibleFrom);
    const double to = frame.toX.inverse(frame.visibleTo);
    const auto before = [](const QPointF &p, double x) { return p.x() < x; };
    const auto after = [](double x, const QPointF &p) { return x < p.x(); };
    const qsizetype begin = std::lower_bound(points.cbegin(), points.cend(), from, before) - points.cbegin();
    const qsizetype end = std::upper_bound(points.cbegin() + begin, points.cend(), to, after) - points.cbegin();
    return {std::max<qsizetype>(0, begin - 1), std::min(points.size(), end + 1)};
}

Reduce ScreenPoints::reductionFor(qsizetype count, const ScreenFrame &frame) const
{
    if (count <= 4 * qsizetype(frame.x.count))
        return Reduce::Nothing;
    return frame.markers ? Reduce::Cells : Reduce::Columns;
}

void ScreenPoints::show(const QList<QPointF> &points, const ScreenFrame &frame)
{
    m_frame = frame;
    m_valid = true;
    std::tie(m_begin, m_end) = sliceOf(points, frame);
    m_how = reductionFor(m_end - m_begin, frame);
    m_reduction = {};
    if (m_how != Reduce::Nothing)
        m_reduction.kept.reserve(4 * (qsizetype(frame.x.count) + 2));
    reduceRuns(points, m_begin, m_end, throughAffine(frame.x, frame.toX), throughAffine(frame.y, frame.toY), m_how,
        frame.toX, frame.toY, m_reduction);
}

void ScreenPoints::grow(const QList<QPointF> &points, const ScreenFrame &frame, qsizetype firstInserted)
{
    const auto [begin, end] = sliceOf(points, frame);
    // Runs before the last one hold only points before the insertion: they stay.
    const bool tailOnly = m_valid && frame == m_frame && begin == m_begin &&
        firstInserted >= m_reduction.lastRunStart && reductionFor(end - begin, frame) == m_how &&
        !m_reduction.kept.isEmpty();
    if (!tailOnly) {
        show(points, frame);
        return;
    }
    m_end = end;
    m_reduction.kept.resize(m_reduction.keptBeforeLastRun);
    reduceRuns(points, m_reduction.lastRunStart, end, throughAffine(frame.x, frame.toX),
        throughAffine(frame.y, frame.toY), m_how, frame.toX, frame.toY, m_reduction);
}

void ScreenPoints::clear()
{
    m_valid = false;
    m_begin = m_end = 0;
    m_reduction = {};
}

} // namespace chart
