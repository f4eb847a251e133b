/*
 * Assembles everything shown about a test from a measurement series, an exponential fit run
 * beforehand, the test's context and the rate limits. The basic values and the windowed rate come
 * first, because the projection to the end voltage and the verdict are derived from them. Whatever
 * cannot be computed is left unset, and for the rate and the verdict a reason in words is stored
 * instead.
 */
#include "SelfDischargeFigures.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

constexpr double MillivoltsPerVolt = 1000.0;

// The reason a window has no rate, empty when it has one. The switch has no default, so compilers
// can warn when a new status is not handled.
QString rateProblemText(const RateWindow &window, const AnalysisWindow &settings)
{
    switch (window.status) {
    case RateWindow::Status::Fitted: return {};
    case RateWindow::Status::NoMeasurements:
        return QCoreApplication::translate("SelfDischargeFigures", "Нет измерений");
    case RateWindow::Status::InvalidWindow: return windowProblem(settings);
    case RateWindow::Status::StartsAfterLastMeasurement:
        return QCoreApplication::translate(
            "SelfDischargeFigures", "Окно анализа начинается после последнего измерения");
    case RateWindow::Status::TooFewPoints:
        return QCoreApplication::translate(
            "SelfDischargeFigures", "Недостаточно данных: в окне %1 изм., нужно не меньше %2")
            .arg(window.points)
            .arg(MinimumWindowPoints);
    case RateWindow::Status::NoTimeSpan:
        return QCoreApplication::translate(
            "SelfDischargeFigures", "Недостаточно данных: все измерения окна в один момент времени");
    }
    return {};
}

// Reads presentVolts, lastDays, the fit and the rate window from the figures, so these must be
// filled in before the call.
Projection project(const AnalysisFigures &figures, const TestContext &context)
{
    Projection projection;
    if (!context.endVoltage) {
        projection.outcome = Projection::Outcome::NoEndVoltage;
        return projection;
    }
    projection.endVolts = *context.endVoltage;
    if (figures.measurements == 0)
        return projection;
    // The instrument ends a test at the first measurement at or below the end voltage.
    if (figures.presentVolts <= projection.endVolts) {
        projection.outcome = Projection::Outcome::Reached;
        return projection;
    }
    // Stays empty when the model never crosses the end voltage. The exponential takes precedence,
    // and the line serves only when there is no usable fit.
    std::optional<double> at;
    if (figures.fit.usable()) {
        projection.method = Projection::Method::Exponential;
        at = figures.fit.daysAtVolts(projection.endVolts);
    } else if (figures.rateWindow.status == RateWindow::Status::Fitted) {
        projection.method = Projection::Method::Linear;
        const LineFit &line = figures.rateWindow.line;
        // Only a falling line can come down to the end voltage. With a mean of 12.0 V at day 10
        // and −0.1 V/day, 11.0 V is reached at day 10 + (−1.0)/(−0.1) = 20.
        if (line.slope < 0.0)
            at = line.meanDays + (projection.endVolts - line.meanVolts) / line.slope;
    } else {
        return projection;
    }
    // Covers an exponential that levels off above the end voltage as well as a flat or rising
    // line.
    if (!at || !std::isfinite(*at)) {
        projection.outcome = Projection::Outcome::NeverReached;
        return projection;
    }
    // A fit that crosses a little before the last measurement, which has not: any moment now.
    projection.outcome = Projection::Outcome::At;
    projection.remainingDays = std::max(0.0, *at - figures.lastDays);
    // Built from the clamped remainder, so the crossing never lies before the last measurement.
    projection.atDays = figures.lastDays + projection.remainingDays;
    return projection;
}

} // namespace

Verdict judgeRate(double rateMillivoltsPerDay, const RateLimits &limits)
{
    if (!std::isfinite(rateMillivoltsPerDay) || !limitsProblem(limits).isEmpty())
        return Verdict::NoData;
    if (rateMillivoltsPerDay <= limits.pass)
        return Verdict::Pass;
    if (rateMillivoltsPerDay <= limits.warning)
        return Verdict::Warning;
    return Verdict::Fail;
}

// A test counts as interrupted when the document carries any interruption text.
TestContext testContext(const ResultsDocument &document)
{
    return {document.endVoltage, document.started, !document.interruptionText.isEmpty()};
}

// Does not run the exponential fit, which is slow; the caller passes in the latest one, and it may
// cover fewer measurements than the series.
AnalysisFigures computeFigures(
    const SelfDischargeSeries &series, const ExponentialFit &fit, const TestContext &context, const RateLimits &limits)
{
    AnalysisFigures figures;
    figures.started = context.started;
    figures.interrupted = context.interrupted;
    figures.window = series.window();
    figures.fit = fit;
    const QList<Measurement> &points = series.sorted();
    figures.measurements = points.size();
    // Without measurements the times and voltages keep their defaults, and constFirst() must not
    // be called on an empty list.
    if (!points.isEmpty()) {
        figures.firstDays = points.constFirst().days;
        figures.lastDays = points.constLast().days;
        figures.elapsedDays = figures.lastDays - figures.firstDays;
        figures.startVolts = points.constFirst().volts;
        figures.presentVolts = points.constLast().volts;
        figures.lossMillivolts = (figures.startVolts - figures.presentVolts) * MillivoltsPerVolt;
    }
    figures.enoughData = figures.measurements >= MinimumWindowPoints && figures.elapsedDays > 0.0;

    figures.rateWindow = series.rateWindow();
    // Rate, error and percentage exist only for a fitted window. Losing 1.2 mV/day from 12.0 V
    // makes 36 mV in 30 days, or 0.3 % of 12000 mV.
    if (figures.rateWindow.status == RateWindow::Status::Fitted) {
        const LineFit &line = figures.rateWindow.line;
        const double rate = lossRateMillivoltsPerDay(line);
        figures.rateMillivoltsPerDay = rate;
        figures.rateStandardError = line.slopeStandardError * MillivoltsPerVolt;
        // mV/day over 30 days, as a share of U₀ in mV.
        if (figures.startVolts > 0.0)
            figures.ratePercentPer30Days = rate * 30.0 / (figures.startVolts * MillivoltsPerVolt) * 100.0;
    } else {
        figures.rateProblem = rateProblemText(figures.rateWindow, figures.window);
    }

    // Needs the fit, the present voltage and the rate window set above.
    figures.projection = project(figures, context);

    // The first obstacle found is the one reported: bad limits, then a missing rate, then a window
    // longer than the test. In that last case the rate itself stays available and only the verdict
    // is withheld.
    if (const QString problem = limitsProblem(limits); !problem.isEmpty())
        figures.verdictProblem = problem;
    else if (!figures.rateMillivoltsPerDay)
        figures.verdictProblem = figures.rateProblem;
    else if (figures.rateWindow.longerThanTest)
        figures.verdictProblem = QCoreApplication::translate(
            "SelfDischargeFigures", "Окно анализа длиннее теста: скорость взята по всему тесту");
    else
        figures.verdict = judgeRate(*figures.rateMillivoltsPerDay, limits);
    return figures;
}
