#include "LabFigures.h"

#include <cmath>

double analysisFloorDays(const AnalysisWindow &window, const TestSummary &summary)
{
    if (!summary.firstDays || !summary.lastDays)
        return -1.0;
    const double first = *summary.firstDays;
    const double last = *summary.lastDays;
    double start = -1.0;
    switch (window.mode) {
    case WindowMode::LastQuarter: start = last - DefaultWindowShare * (last - first); break;
    case WindowMode::LastHours: start = last - window.value / 24.0; break;
    case WindowMode::LastDays: start = last - window.value; break;
    case WindowMode::FromDay: start = window.value; break;
    }
    // A millisecond of room for rounding; a window that is no number reads everything.
    return std::isfinite(start) ? start - 1e-8 : -1.0;
}

AnalysisFigures analysisFigures(
    QList<Measurement> measurements, const TestSummary &summary, const AnalysisSettings &settings)
{
    if (summary.firstDays && summary.firstVolts &&
        (measurements.isEmpty() || measurements.constFirst().days > *summary.firstDays))
        measurements.prepend({*summary.firstDays, *summary.firstVolts});
    SelfDischargeSeries series(settings.window);
    series.setMeasurements(std::move(measurements));
    // The straight line over the window: the rate and the verdict need no exponential fit.
    TestContext context;
    context.interrupted = summary.endReason == EndReason::Stop;
    return computeFigures(series, ExponentialFit{}, context, settings.limits);
}

LabTestFigures labFigures(const AnalysisFigures &figures, const AnalysisSettings &settings)
{
    LabTestFigures lab;
    lab.rate = figures.rateMillivoltsPerDay;
    lab.standardError = figures.rateStandardError;
    if (lab.rate && lab.standardError) {
        // The station's 95 % interval of the straight line.
        lab.rateLow = *lab.rate - 1.96 * *lab.standardError;
        lab.rateHigh = *lab.rate + 1.96 * *lab.standardError;
    }
    lab.verdict = figures.verdict;
    lab.passLimit = settings.limits.pass;
    lab.warningLimit = settings.limits.warning;
    return lab;
}
