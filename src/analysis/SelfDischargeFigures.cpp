#include "SelfDischargeFigures.h"

#include "results/MeasurementGaps.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

constexpr double MillivoltsPerVolt = 1000.0;
constexpr double SecondsPerDay = 86400.0;

// "30сут", "12ч", "1,5лет": the end time as header line 2 writes it, in days.
std::optional<double> endTimeInDays(const QString &text)
{
    struct Unit {
        const char *name;
        double seconds;
    };
    // The instrument's units, longest names first so "мин" is not read as "м...".
    static const Unit units[] = {{"сут", 86400.0}, {"нед", 604800.0}, {"мес", 2629800.0}, {"лет", 31557600.0},
        {"мин", 60.0}, {"ч", 3600.0}, {"с", 1.0}};
    const QString trimmed = text.trimmed();
    for (const Unit &unit : units) {
        const QString name = QString::fromUtf8(unit.name);
        if (!trimmed.endsWith(name))
            continue;
        QString number = trimmed.chopped(name.size()).trimmed();
        number.replace(u',', u'.');
        bool ok = false;
        const double value = number.toDouble(&ok);
        if (ok && std::isfinite(value) && value > 0.0)
            return value * unit.seconds / SecondsPerDay;
        return std::nullopt;
    }
    return std::nullopt;
}

QString fitProblemText(const RelaxationFit &fit, qsizetype usable)
{
    switch (fit.status) {
    case RelaxationFit::Status::NotRun:
    case RelaxationFit::Status::Fitted: return {};
    case RelaxationFit::Status::TooFewPoints:
        if (usable == 0)
            return QCoreApplication::translate("SelfDischargeFigures", "Нет измерений");
        return QCoreApplication::translate("SelfDischargeFigures", "Недостаточно данных: %1 изм., нужно не меньше %2")
            .arg(fit.points)
            .arg(MinimumLinePoints);
    case RelaxationFit::Status::NoTimeSpan:
        return QCoreApplication::translate(
            "SelfDischargeFigures", "Недостаточно данных: все измерения в один момент времени");
    }
    return {};
}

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
    if (figures.ended) {
        projection.outcome = Projection::Outcome::TestEnded;
        return projection;
    }
    const RelaxationFit &fit = figures.fit;
    if (!figures.computed || !fit.usable())
        return projection;
    projection.method =
        fit.model == RelaxationFit::Model::Relaxation ? Projection::Method::Exponential : Projection::Method::Linear;
    const std::optional<double> at = fit.trend.daysAtVolts(projection.endVolts, figures.lastDays);
    if (!at) {
        projection.outcome = Projection::Outcome::NeverReached;
        return projection;
    }
    // A curve that crosses a little before the last measurement, which has not: any moment now.
    projection.outcome = Projection::Outcome::At;
    projection.remainingDays = std::max(0.0, *at - figures.lastDays);
    projection.atDays = figures.lastDays + projection.remainingDays;
    const std::optional<double> earliest = fit.fastest.daysAtVolts(projection.endVolts, figures.lastDays);
    projection.earliestRemainingDays =
        std::clamp(earliest.value_or(*at) - figures.lastDays, 0.0, projection.remainingDays);
    if (const std::optional<double> latest = fit.slowest.daysAtVolts(projection.endVolts, figures.lastDays))
        projection.latestRemainingDays = std::max(*latest - figures.lastDays, projection.remainingDays);
    return projection;
}

} // namespace

Verdict judgeRate(double rateMillivoltsPerDay, const RateLimits &limits)
{
    return bandOf(rateMillivoltsPerDay, limits);
}

TestContext testContext(const ResultsDocument &document)
{
    TestContext context;
    context.endVoltage = document.endVoltage;
    context.endTimeDays = endTimeInDays(document.endTimeText);
    context.started = document.started;
    context.interrupted = !document.interruptionText.isEmpty();
    return context;
}

GapSummary summariseGaps(const QList<Measurement> &sorted)
{
    GapSummary summary;
    const auto days = [](const Measurement &m) { return m.days; };
    summary.periodDays = gaps::typicalStep(sorted, days);
    for (const gaps::Gap &gap : gaps::findGaps(sorted, summary.periodDays, days)) {
        ++summary.count;
        summary.longestDays = std::max(summary.longestDays, gap.to - gap.from);
        summary.missingDays += gap.to - gap.from - summary.periodDays;
    }
    return summary;
}

VerdictRules verdictRules(const AnalysisSettings &settings, double resolutionVolts)
{
    VerdictRules rules;
    rules.limits = settings.limits;
    rules.minimumTestDays = usableMinimumTestDays(settings);
    rules.settlingDays = usableSettlingDays(settings);
    rules.resolutionVolts = resolutionVolts;
    return rules;
}

AnalysisResult analyseMeasurements(const QList<Measurement> &sorted, const VerdictRules &rules, VerdictHistory history)
{
    AnalysisResult result;
    const FitSamples samples(
        std::span<const Measurement>(sorted.constData(), std::size_t(sorted.size())), rules.settlingDays);
    result.fit = fitRelaxation(samples, samples.size(), rules.resolutionVolts);
    history.update(samples, rules);
    result.history = std::move(history);
    result.gaps = summariseGaps(sorted);
    result.computed = true;
    return result;
}

AnalysisFigures computeFigures(const SelfDischargeSeries &series, const AnalysisResult &result,
    const TestContext &context, const AnalysisSettings &settings)
{
    AnalysisFigures figures;
    figures.started = context.started;
    figures.interrupted = context.interrupted;
    figures.window = series.window();
    figures.badValues = series.badValues();
    figures.minimumTestDays = usableMinimumTestDays(settings);
    figures.settlingDays = usableSettlingDays(settings);
    const QList<Measurement> &points = series.sorted();
    figures.measurements = points.size();
    if (!points.isEmpty()) {
        figures.firstDays = points.constFirst().days;
        figures.lastDays = points.constLast().days;
        figures.elapsedDays = figures.lastDays - figures.firstDays;
        figures.startVolts = points.constFirst().volts;
        figures.presentVolts = points.constLast().volts;
        figures.lossMillivolts = (figures.startVolts - figures.presentVolts) * MillivoltsPerVolt;
    }
    figures.gaps = result.gaps;
    // The instrument ends a test at its end time too: its last measurement is then
    // within a period of it.
    const bool endTimeReached = context.endTimeDays && figures.measurements > 0 &&
        figures.lastDays >= *context.endTimeDays - std::max(result.gaps.periodDays, 1.0 / SecondsPerDay);
    figures.ended = context.interrupted || context.endedByInstrument || endTimeReached;

    figures.rateWindow = series.rateWindow();
    if (figures.rateWindow.status == RateWindow::Status::Fitted)
        figures.windowSlopeMillivoltsPerDay = lossRateMillivoltsPerDay(figures.rateWindow.line);

    figures.computed = result.computed;
    figures.fit = result.fit;
    if (!result.computed) {
        figures.rateProblem = figures.measurements == 0
            ? QCoreApplication::translate("SelfDischargeFigures", "Нет измерений")
            : QCoreApplication::translate("SelfDischargeFigures", "Расчёт...");
    } else if (!result.fit.usable()) {
        const bool allSettling = figures.measurements > 0 && figures.lastDays < figures.settlingDays;
        figures.rateProblem = allSettling
            ? QCoreApplication::translate("SelfDischargeFigures", "Все измерения в пределах выдержки")
            : fitProblemText(result.fit, figures.measurements);
    } else {
        const double rate = result.fit.rateMillivoltsPerDay();
        figures.rateMillivoltsPerDay = rate;
        figures.rateInterval = result.fit.interval95;
        figures.rateStandardError = result.fit.rateStandardError();
        // mV/day over 30 days, as a share of U₀ in mV.
        if (figures.startVolts > 0.0)
            figures.ratePercentPer30Days = rate * 30.0 / (figures.startVolts * MillivoltsPerVolt) * 100.0;
    }

    figures.projection = project(figures, context);

    const VerdictRules rules = verdictRules(settings, context.resolutionVolts);
    figures.rules = rules;
    if (const QString problem = limitsProblem(settings.limits); !problem.isEmpty()) {
        figures.verdictProblem = problem;
    } else if (!figures.rateMillivoltsPerDay) {
        figures.verdictProblem = figures.rateProblem;
    } else if (!(result.history.rules() == rules)) {
        figures.verdictProblem = QCoreApplication::translate("SelfDischargeFigures", "Расчёт...");
    } else {
        figures.verdictState = result.history.state(result.fit);
        if (figures.verdictState.stage == VerdictState::Stage::NoData)
            figures.verdictProblem =
                QCoreApplication::translate("SelfDischargeFigures", "Первая проверка на %1 ч теста")
                    .arg(VerdictCheckHours);
    }
    figures.verdict = figures.verdictState.band;
    figures.verdictFinal = figures.verdictState.final();
    if (figures.verdict == Verdict::NoData && figures.verdictProblem.isEmpty())
        figures.verdictProblem = figures.rateProblem;
    return figures;
}

AnalysisSummary analysisSummary(
    const AnalysisFigures &figures, const AnalysisSettings &settings, double resolutionVolts)
{
    AnalysisSummary summary;
    summary.rules = verdictRules(settings, resolutionVolts);
    summary.measurements = figures.measurements;
    summary.lastDays = figures.lastDays;
    summary.rateMillivoltsPerDay = figures.rateMillivoltsPerDay;
    summary.rateInterval = figures.rateInterval;
    summary.verdict = figures.verdict;
    summary.final = figures.verdictFinal;
    summary.finalAtDays = figures.verdictFinal ? figures.verdictState.finalAtDays : 0.0;
    summary.revision = figures.verdictFinal && figures.verdictState.revision;
    return summary;
}

AnalysisFigures analyseLog(const ResultsDocument &document, const AnalysisSettings &settings, double resolutionVolts)
{
    TestContext context = testContext(document);
    context.resolutionVolts = resolutionVolts;
    return analyseLog(document, settings, context);
}

AnalysisFigures analyseLog(
    const ResultsDocument &document, const AnalysisSettings &settings, const TestContext &context)
{
    SelfDischargeSeries series(settings.window);
    series.setMeasurements(document.measurements);
    const AnalysisResult result =
        analyseMeasurements(series.sorted(), verdictRules(settings, context.resolutionVolts), VerdictHistory());
    return computeFigures(series, result, context, settings);
}
