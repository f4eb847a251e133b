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
    const ExponentialFit &fit = figures.fit;
    const Projection &projection = figures.projection;
    const bool projected = projection.outcome == Projection::Outcome::At;
    const auto fitted = [&](double value) { return fit.usable() ? std::optional(value) : std::nullopt; };
    const auto limitText = [&](double value) {
        return std::isfinite(value) ? locale.toString(value, 'g', QLocale::FloatingPointShortest) + Words::tr(" мВ/сут")
                                    : QStringLiteral("—");
    };
    QString projectionText = ::projectionText(figures, locale);
    if (const QString date = projectionDateText(figures, locale); !date.isEmpty())
        projectionText += QStringLiteral(" (") + date + u')';

    return {
        {QStringLiteral("window"), Words::tr("Окно анализа"),
            windowModeText(figures.window, locale) + QStringLiteral("; ") + windowText(figures, locale),
            windowModeText(figures.window, locale)},
        {QStringLiteral("rateMillivoltsPerDay"), Words::tr("Скорость саморазряда"), rateText(figures, locale),
            number(figures.rateMillivoltsPerDay)},
        {QStringLiteral("rateStandardErrorMillivoltsPerDay"), Words::tr("Её стандартная ошибка"),
            figures.rateStandardError ? locale.toString(*figures.rateStandardError, 'g', 3) + Words::tr(" мВ/сут")
                                      : QStringLiteral("—"),
            number(figures.rateStandardError)},
        {QStringLiteral("ratePercentPer30Days"), Words::tr("То же, % от U0 за 30 сут"),
            ratePercentText(figures, locale), number(figures.ratePercentPer30Days)},
        {QStringLiteral("endVoltageVolts"), Words::tr("Конечное напряжение"), endVoltsText(figures, locale),
            number(projection.outcome == Projection::Outcome::NoEndVoltage ? std::nullopt
                                                                           : std::optional(projection.endVolts))},
        {QStringLiteral("projectedRemainingDays"), Words::tr("Достижение конечного напряжения"), projectionText,
            number(projected ? std::optional(projection.remainingDays) : std::nullopt)},
        {QStringLiteral("projectionMethod"), Words::tr("Прогноз"), projectionMethodText(figures),
            projection.method == Projection::Method::Exponential  ? QJsonValue(QStringLiteral("exponential"))
                : projection.method == Projection::Method::Linear ? QJsonValue(QStringLiteral("linear"))
                                                                  : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("timeConstantDays"), Words::tr("Постоянная времени τ"), timeConstantText(figures, locale),
            number(fitted(fit.timeConstantDays))},
        {QStringLiteral("asymptoteVolts"), Words::tr("Предельное напряжение U∞"), asymptoteText(figures, locale),
            number(fitted(fit.asymptoteVolts))},
        {QStringLiteral("passLimitMillivoltsPerDay"), Words::tr("Предел ГОДЕН"), limitText(limits.pass),
            number(limits.pass)},
        {QStringLiteral("warningLimitMillivoltsPerDay"), Words::tr("Предел ВНИМАНИЕ"), limitText(limits.warning),
            number(limits.warning)},
        {QStringLiteral("verdict"), Words::tr("Вердикт"), verdictLineText(figures), verdictKey(figures.verdict)},
    };
}
