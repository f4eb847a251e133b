#include "AnalysisReportRows.h"

#include "analysis/AnalysisTexts.h"

#include <QJsonValue>

#include <cmath>
#include <optional>

namespace {

QJsonValue number(std::optional<double> value)
{
    // JSON cannot write NaN or infinity, so these become null just as an absent value does.
    return value && std::isfinite(*value) ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// A fixed word for programs to read, unlike the row's text from verdictLineText. With no default
// label the compiler can warn when a new verdict has no case.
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
        return std::isfinite(value)
            ? locale.toString(value, 'g', QLocale::FloatingPointShortest) + QStringLiteral(" мВ/сут")
            : QStringLiteral("—");
    };
    QString projectionText = ::projectionText(figures, locale);
    if (const QString date = projectionDateText(figures, locale); !date.isEmpty())
        projectionText += QStringLiteral(" (") + date + u')';

    return {
        {QStringLiteral("window"), QStringLiteral("Окно анализа"),
            windowModeText(figures.window, locale) + QStringLiteral("; ") + windowText(figures, locale),
            windowModeText(figures.window, locale)},
        {QStringLiteral("rateMillivoltsPerDay"), QStringLiteral("Скорость саморазряда"), rateText(figures, locale),
            number(figures.rateMillivoltsPerDay)},
        {QStringLiteral("rateStandardErrorMillivoltsPerDay"), QStringLiteral("Её стандартная ошибка"),
            figures.rateStandardError ? locale.toString(*figures.rateStandardError, 'g', 3) + QStringLiteral(" мВ/сут")
                                      : QStringLiteral("—"),
            number(figures.rateStandardError)},
        {QStringLiteral("ratePercentPer30Days"), QStringLiteral("То же, % от U0 за 30 сут"),
            ratePercentText(figures, locale), number(figures.ratePercentPer30Days)},
        {QStringLiteral("endVoltageVolts"), QStringLiteral("Конечное напряжение"), endVoltsText(figures, locale),
            number(projection.outcome == Projection::Outcome::NoEndVoltage ? std::nullopt
                                                                           : std::optional(projection.endVolts))},
        {QStringLiteral("projectedRemainingDays"), QStringLiteral("Достижение конечного напряжения"), projectionText,
            number(projected ? std::optional(projection.remainingDays) : std::nullopt)},
        {QStringLiteral("projectionMethod"), QStringLiteral("Прогноз"), projectionMethodText(figures),
            projection.method == Projection::Method::Exponential  ? QJsonValue(QStringLiteral("exponential"))
                : projection.method == Projection::Method::Linear ? QJsonValue(QStringLiteral("linear"))
                                                                  : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("timeConstantDays"), QStringLiteral("Постоянная времени τ"), timeConstantText(figures, locale),
            number(fitted(fit.timeConstantDays))},
        {QStringLiteral("asymptoteVolts"), QStringLiteral("Предельное напряжение U∞"), asymptoteText(figures, locale),
            number(fitted(fit.asymptoteVolts))},
        {QStringLiteral("passLimitMillivoltsPerDay"), QStringLiteral("Предел ГОДЕН"), limitText(limits.pass),
            number(limits.pass)},
        {QStringLiteral("warningLimitMillivoltsPerDay"), QStringLiteral("Предел ВНИМАНИЕ"), limitText(limits.warning),
            number(limits.warning)},
        {QStringLiteral("verdict"), QStringLiteral("Вердикт"), verdictLineText(figures), verdictKey(figures.verdict)},
    };
}
