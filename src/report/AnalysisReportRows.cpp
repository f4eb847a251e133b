#include "AnalysisReportRows.h"

#include "analysis/AnalysisTexts.h"

#include <QCoreApplication>
#include <QJsonValue>

#include <cmath>
#include <optional>

namespace {

// The rows' names in the window's language, as the figures beside them are.
struct Words {
    Q_DECLARE_TR_FUNCTIONS(AnalysisReportRows)
};

QJsonValue number(std::optional<double> value)
{
    return value && std::isfinite(*value) ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue verdictKey(Verdict verdict)
{
    switch (verdict) {
    case Verdict::NoData: return QJsonValue::Null;
    case Verdict::Pass: return QStringLiteral("pass");
    case Verdict::Warning: return QStringLiteral("warning");
    case Verdict::Fail: return QStringLiteral("fail");
    }
    return QJsonValue::Null;
}

} // namespace

QList<AnalysisFigure> analysisReportRows(
    const AnalysisFigures &figures, const RateLimits &limits, const QLocale &locale)
{
    const RelaxationFit &fit = figures.fit;
    const bool relaxation =
        figures.computed && fit.usable() && fit.model == RelaxationFit::Model::Relaxation && fit.relaxationDetermined;
    const Projection &projection = figures.projection;
    const bool projected = projection.outcome == Projection::Outcome::At;
    const VerdictState &state = figures.verdictState;
    const auto relaxed = [&](double value) { return relaxation ? std::optional(value) : std::nullopt; };
    const auto limitText = [&](double value) {
        return std::isfinite(value) ? locale.toString(value, 'g', QLocale::FloatingPointShortest) + Words::tr(" мВ/сут")
                                    : QStringLiteral("—");
    };
    QString projectionText = ::projectionText(figures, locale);
    if (const QString date = projectionDateText(figures, locale); !date.isEmpty())
        projectionText += QStringLiteral(" (") + date + u')';
    if (projected)
        projectionText += QStringLiteral("; 95 %: ") + projectionIntervalText(figures, locale);
    const auto interval = [&](bool high) {
        return figures.rateInterval ? std::optional(high ? figures.rateInterval->high : figures.rateInterval->low)
                                    : std::nullopt;
    };
    QString verdict = verdictLineText(figures);
    if (const QString revision = revisionText(figures, locale); !revision.isEmpty())
        verdict += QStringLiteral("; ") + revision;
    const QJsonValue model = !figures.computed || !fit.usable() ? QJsonValue(QJsonValue::Null)
        : fit.model == RelaxationFit::Model::Relaxation         ? QJsonValue(QStringLiteral("relaxation"))
                                                                : QJsonValue(QStringLiteral("line"));

    return {
        {QStringLiteral("rateMillivoltsPerDay"), Words::tr("Скорость саморазряда k"), rateText(figures, locale),
            number(figures.rateMillivoltsPerDay)},
        {QStringLiteral("rateLowMillivoltsPerDay"), Words::tr("Её 95 % интервал"), rateIntervalText(figures, locale),
            number(interval(false))},
        {QStringLiteral("rateHighMillivoltsPerDay"), QString(), QString(), number(interval(true))},
        {QStringLiteral("rateStandardErrorMillivoltsPerDay"), QString(), QString(), number(figures.rateStandardError)},
        {QStringLiteral("ratePercentPer30Days"), Words::tr("То же, % от U0 за 30 сут"),
            ratePercentText(figures, locale), number(figures.ratePercentPer30Days)},
        {QStringLiteral("model"), Words::tr("Модель"), modelText(figures), model},
        {QStringLiteral("timeConstantDays"), Words::tr("Постоянная релаксации τ"), timeConstantText(figures, locale),
            number(relaxed(fit.trend.timeConstantDays))},
        {QStringLiteral("relaxationAmplitudeVolts"), Words::tr("Амплитуда релаксации A"),
            amplitudeText(figures, locale), number(relaxed(fit.trend.amplitudeVolts))},
        {QStringLiteral("downWeightedMeasurements"), Words::tr("Ослаблено измерений"),
            downWeightedText(figures, locale),
            figures.computed && fit.usable() ? QJsonValue(double(fit.downWeighted)) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("gapCount"), Words::tr("Пропуски"), gapsText(figures, locale), double(figures.gaps.count)},
        {QStringLiteral("longestGapDays"), QString(), QString(),
            number(figures.gaps.count > 0 ? std::optional(figures.gaps.longestDays) : std::nullopt)},
        {QStringLiteral("badValueCount"), Words::tr("Отброшенные значения"), badValuesText(figures, locale),
            double(figures.badValues.count)},
        {QStringLiteral("window"), Words::tr("Наклон в окне"),
            windowSlopeText(figures, locale) + QStringLiteral(" (") + windowModeText(figures.window, locale) +
                QStringLiteral("; ") + windowText(figures, locale) + u')',
            windowModeText(figures.window, locale)},
        {QStringLiteral("windowSlopeMillivoltsPerDay"), QString(), QString(),
            number(figures.windowSlopeMillivoltsPerDay)},
        {QStringLiteral("endVoltageVolts"), Words::tr("Конечное напряжение"), endVoltsText(figures, locale),
            number(projection.outcome == Projection::Outcome::NoEndVoltage ? std::nullopt
                                                                           : std::optional(projection.endVolts))},
        {QStringLiteral("projectedRemainingDays"), Words::tr("Достижение конечного напряжения"), projectionText,
            number(projected ? std::optional(projection.remainingDays) : std::nullopt)},
        {QStringLiteral("projectedRemainingDaysLow"), QString(), QString(),
            number(projected ? std::optional(projection.earliestRemainingDays) : std::nullopt)},
        {QStringLiteral("projectedRemainingDaysHigh"), QString(), QString(),
            number(projected ? projection.latestRemainingDays : std::nullopt)},
        {QStringLiteral("projectionMethod"), Words::tr("Прогноз"), projectionMethodText(figures),
            projection.method == Projection::Method::Exponential  ? QJsonValue(QStringLiteral("exponential"))
                : projection.method == Projection::Method::Linear ? QJsonValue(QStringLiteral("linear"))
                                                                  : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("passLimitMillivoltsPerDay"), Words::tr("Предел ГОДЕН"), limitText(limits.pass),
            number(limits.pass)},
        {QStringLiteral("warningLimitMillivoltsPerDay"), Words::tr("Предел ВНИМАНИЕ"), limitText(limits.warning),
            number(limits.warning)},
        {QStringLiteral("minimumTestDays"), Words::tr("Минимальное время теста"), minimumTestText(figures, locale),
            figures.minimumTestDays},
        {QStringLiteral("settlingHours"), Words::tr("Выдержка"), settlingText(figures, locale),
            figures.settlingDays * 24.0},
        {QStringLiteral("verdict"), Words::tr("Вердикт"), verdict, verdictKey(figures.verdict)},
        {QStringLiteral("verdictFinal"), QString(), QString(), figures.verdictFinal},
        {QStringLiteral("verdictFinalAtDays"),
            figures.verdictFinal                     ? Words::tr("Окончательный с")
                : figures.verdict != Verdict::NoData ? Words::tr("Окончательный ожидается")
                                                     : QString(),
            figures.verdictFinal ? durationText(state.finalAtDays, locale) : expectedFinalText(figures, locale),
            number(figures.verdictFinal ? std::optional(state.finalAtDays) : std::nullopt)},
        {QStringLiteral("verdictExpectedFinalDays"), QString(), QString(),
            number(!figures.verdictFinal ? state.expectedFinalDays : std::nullopt)},
        {QStringLiteral("verdictRevision"), QString(), QString(), figures.verdictFinal && state.revision},
    };
}
