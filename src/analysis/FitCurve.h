#pragma once

#include "SelfDischargeFigures.h"

#include <QList>
#include <QPointF>

// The fitted curve and its projection as points (x in days, y in volts) for a chart to
// draw: the fit over the measurements it describes, the projection from the last
// measurement on to the end voltage.
struct FitCurve {
    QList<QPointF> fitted;
    QList<QPointF> projection; // empty unless the end voltage lies ahead (or is never reached)
};

// The model's trend (without the daily swing) over the measurements it was fitted to.
// The projection stops at the crossing or at `horizonDays` (test time, e.g. the
// chart's right edge), whichever comes first. `samples` points for each curved part.
FitCurve sampleFitCurve(const AnalysisFigures &figures, double horizonDays, int samples = 100);
