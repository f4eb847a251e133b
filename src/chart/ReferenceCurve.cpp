#include "ReferenceCurve.h"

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
