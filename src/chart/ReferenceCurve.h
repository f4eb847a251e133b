#pragma once

#include "ChartScale.h"
#include "results/ResultsDocument.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

// Another test laid over the chart for comparison: a results file the operator opened,
// or a test read back from the store. It is drawn, never logged or saved.
namespace chart {

struct ReferenceCurve {
    QString caption; // what the chart calls it: the Object and where it came from
    QList<Measurement> measurements; // in any order
};

// A results log as a reference curve: its measurement lines (others skipped), and the
// header's Object beside `source` as the caption. Without measurements it is none.
std::optional<ReferenceCurve> referenceFromLog(
    const QStringList &lines, const QString &source, const QLocale &locale = QLocale());

// A comparison curve keeps at most what the chart can draw: beyond `most` measurements,
// per column of time (most / 4 across the test) the first, lowest, highest and last, in
// time order; measurements that are not finite numbers are left out.
inline constexpr qsizetype MostReferencePoints = 8192;
ReferenceCurve thinnedForChart(ReferenceCurve curve, qsizetype most = MostReferencePoints);

// The curve as the chart aligns it: in time order, x the days since its own first
// measurement, y the voltage. Measurements that are not finite numbers are left out.
QList<QPointF> alignedAtStart(const QList<Measurement> &measurements);

// How the chart draws voltages: as they are, or as each curve's change from its own
// first measurement in millivolts.
enum class VoltageView {
    Volts,
    ChangeFromStart,
};

// A voltage as drawn, for a curve that starts at `startVolts`.
Affine drawnVoltage(VoltageView view, double startVolts);

} // namespace chart
