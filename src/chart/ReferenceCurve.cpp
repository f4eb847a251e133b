#include "ReferenceCurve.h"

#include "ChartModel.h"

#include <algorithm>
#include <cmath>

namespace chart {

std::optional<ReferenceCurve> referenceFromLog(const QStringList &lines, const QString &source, const QLocale &locale)
{
    ResultsDocument document = readResultsDocument(lines, locale);
    if (document.measurements.isEmpty())
        return std::nullopt;
    const QString object = document.objectName.trimmed();
    return ReferenceCurve{
        object.isEmpty() ? source : object + QStringLiteral(" (") + source + u')', std::move(document.measurements)};
}

ReferenceCurve thinnedForChart(ReferenceCurve curve, qsizetype most)
{
    if (curve.measurements.size() <= most)
        return curve;
    QList<QPointF> points;
    points.reserve(curve.measurements.size());
    for (const Measurement &m : std::as_const(curve.measurements)) {
        if (std::isfinite(m.days) && std::isfinite(m.volts))
            points.append(QPointF(m.days, m.volts));
    }
    std::stable_sort(points.begin(), points.end(), earlierPoint);
    curve.measurements.clear();
    if (points.isEmpty())
        return curve;
    const int columns = int(std::max<qsizetype>(1, most / 4));
    const double span = points.constLast().x() - points.constFirst().x();
    // Just under `columns` per span, so the last measurement stays in the last column.
    const PixelAxis axis{points.constFirst().x(), span > 0 ? (columns - 1e-6) / span : 0.0, 0.0, columns};
    for (const QPointF &p : reduceToColumns(points, axis))
        curve.measurements.append({p.x(), p.y()});
    return curve;
}

QList<QPointF> alignedAtStart(const QList<Measurement> &measurements)
{
    QList<Measurement> sorted;
    sorted.reserve(measurements.size());
    for (const Measurement &m : measurements) {
        if (std::isfinite(m.days) && std::isfinite(m.volts))
            sorted.append(m);
    }
    std::stable_sort(
        sorted.begin(), sorted.end(), [](const Measurement &a, const Measurement &b) { return a.days < b.days; });
    QList<QPointF> points;
    points.reserve(sorted.size());
    for (const Measurement &m : sorted)
        points.append(QPointF(m.days - sorted.constFirst().days, m.volts));
    return points;
}

Affine drawnVoltage(VoltageView view, double startVolts)
{
    if (view == VoltageView::Volts)
        return {};
    return {-startVolts * 1000.0, 1000.0};
}

} // namespace chart
