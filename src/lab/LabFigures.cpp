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
    // The store keeps the values at full precision but not their step: a file's is the
    // coarser one, so the interval is not too narrow.
    TestContext context;
    context.interrupted = summary.endReason == EndReason::Stop;
    const AnalysisResult result =
        analyseMeasurements(series.sorted(), verdictRules(settings, TestContext::FileResolutionVolts));
    return computeFigures(series, result, context, settings);
}

LabTestFigures labFigures(const AnalysisFigures &figures, const AnalysisSettings &settings)
{
    LabTestFigures lab;
    lab.rate = figures.rateMillivoltsPerDay;
    lab.standardError = figures.rateStandardError;
    if (figures.rateInterval) {
        lab.rateLow = figures.rateInterval->low;
        lab.rateHigh = figures.rateInterval->high;
    }
    lab.verdict = figures.verdict;
    lab.final = figures.verdictFinal;
    lab.passLimit = settings.limits.pass;
    lab.warningLimit = settings.limits.warning;
    return lab;
}
