#include "AnalysisTexts.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

const QString Dash = QStringLiteral("—");
const char *const NotEnoughData = QT_TRANSLATE_NOOP("AnalysisTexts", "недостаточно данных");
constexpr double SecondsPerDay = 86400.0;
constexpr double LongestDurationDays = 36525.0; // a hundred years
// Sides of an interval within this ratio are shown as one "±".
constexpr double SymmetricRatio = 1.25;

// A text of the window's language, or Russian as the journal writes it.
QString say(const char *source, bool russian)
{
    return russian ? QString::fromUtf8(source) : QCoreApplication::translate("AnalysisTexts", source);
}

// Two significant digits of the error, and the value to the same place.
int decimalsFor(double error, int fallback = 2)
{
    if (!std::isfinite(error) || error <= 0.0)
        return fallback;
    return std::clamp(1 - int(std::floor(std::log10(error))), 0, 4);
}

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString number(double value, int decimals, const QLocale &locale)
{
    // A small negative value shown as nought is nought: "-0" reads as a loss turned gain.
    if (std::abs(value) * std::pow(10.0, decimals) < 0.5)
        value = 0.0;
    QString text = locale.toString(value, 'f', decimals);
    text.remove(locale.groupSeparator());
    return text;
}

QString withError(double value, double standardError, const QLocale &locale, int minimumDecimals = 0)
{
    const int decimals = std::max(decimalsFor(standardError), minimumDecimals);
    QString text = number(value, decimals, locale);
    if (std::isfinite(standardError))
        text += QStringLiteral(" ± ") + number(standardError, decimals, locale);
    return text;
}

QString volts(double value, const QLocale &locale)
{
    return number(value, 3, locale) + QCoreApplication::translate("AnalysisTexts", " В");
}

QString duration(double days, const QLocale &locale, bool russian)
{
    if (!std::isfinite(days) || days < 0.0)
        return Dash;
    if (days > LongestDurationDays)
        return say(QT_TRANSLATE_NOOP("AnalysisTexts", "более 100 лет"), russian);
    const double seconds = days * SecondsPerDay;
    const qint64 wholeSeconds = std::llround(seconds);
    if (wholeSeconds < 60)
        return say(QT_TRANSLATE_NOOP("AnalysisTexts", "%1 с"), russian).arg(wholeSeconds);
    if (wholeSeconds < 3600)
        return say(QT_TRANSLATE_NOOP("AnalysisTexts", "%1 мин %2 с"), russian)
            .arg(wholeSeconds / 60)
            .arg(twoDigits(wholeSeconds % 60));
    const qint64 minutes = std::llround(seconds / 60.0);
    if (minutes < 24 * 60)
        return say(QT_TRANSLATE_NOOP("AnalysisTexts", "%1 ч %2 мин"), russian)
            .arg(minutes / 60)
            .arg(twoDigits(minutes % 60));
    const qint64 hours = std::llround(seconds / 3600.0);
    if (hours < 100 * 24)
        return say(QT_TRANSLATE_NOOP("AnalysisTexts", "%1 сут %2 ч"), russian).arg(hours / 24).arg(hours % 24);
    return say(QT_TRANSLATE_NOOP("AnalysisTexts", "%1 сут"), russian)
        .arg(number(double(std::llround(days)), 0, locale));
}

// k with its interval's sides: "1,23 ± 0,40", "1,2 +2,5 -0,9" (to the wider side's place).
QString rateWithInterval(double rate, const RateBounds &interval, const QLocale &locale)
{
    const double below = std::max(0.0, rate - interval.low);
    const double above = std::max(0.0, interval.high - rate);
    const double smaller = std::min(below, above);
    const double larger = std::max(below, above);
    if (larger <= SymmetricRatio * smaller) {
        const double half = (below + above) / 2.0;
        const int decimals = decimalsFor(half);
        return number(rate, decimals, locale) + QStringLiteral(" ± ") + number(half, decimals, locale);
    }
    // Lopsided: to the place the wider side needs.
    const int decimals = decimalsFor(larger);
    return number(rate, decimals, locale) + QStringLiteral(" +") + number(above, decimals, locale) +
        QStringLiteral(" -") + number(below, decimals, locale);
}

QString rateFigure(const AnalysisFigures &figures, const QLocale &locale, bool russian)
{
    return rateWithInterval(*figures.rateMillivoltsPerDay, *figures.rateInterval, locale) +
        say(QT_TRANSLATE_NOOP("AnalysisTexts", " мВ/сут"), russian);
}

QString verdictWord(Verdict verdict, bool russian)
{
    switch (verdict) {
    case Verdict::NoData: return say(QT_TRANSLATE_NOOP("AnalysisTexts", "нет данных"), russian);
    case Verdict::Pass: return say(QT_TRANSLATE_NOOP("AnalysisTexts", "ГОДЕН"), russian);
    case Verdict::Warning: return say(QT_TRANSLATE_NOOP("AnalysisTexts", "ВНИМАНИЕ"), russian);
    case Verdict::Fail: return say(QT_TRANSLATE_NOOP("AnalysisTexts", "БРАК"), russian);
    }
    return {};
}

QString badReasonText(BadValueReason reason)
{
    switch (reason) {
    case BadValueReason::TimeNotANumber: return QCoreApplication::translate("AnalysisTexts", "время не число");
    case BadValueReason::VoltageNotANumber: return QCoreApplication::translate("AnalysisTexts", "U не число");
    case BadValueReason::TimeOutsideClock: return QCoreApplication::translate("AnalysisTexts", "время вне счёта");
    case BadValueReason::VoltageBelowZero: return QCoreApplication::translate("AnalysisTexts", "U ниже 0 В");
    case BadValueReason::VoltageAboveRange:
        return QCoreApplication::translate("AnalysisTexts", "U выше %1 В").arg(HighestRangeVolts);
    }
    return {};
}

} // namespace

QString verdictText(Verdict verdict)
{
    return verdictWord(verdict, false);
}

Rgb verdictColour(Verdict verdict)
{
    switch (verdict) {
    case Verdict::NoData: return {0, 0, 0};
    case Verdict::Pass: return {0, 128, 0};
    case Verdict::Warning: return {128, 128, 0};
    case Verdict::Fail: return {255, 0, 0};
    }
    return {};
}

QString durationText(double days, const QLocale &locale)
{
    return duration(days, locale, false);
}

QString elapsedText(const AnalysisFigures &figures, const QLocale &locale)
{
    // The count decides, not the duration: with one measurement an elapsed time of zero is a real
    // figure.
    if (figures.measurements == 0)
        return Dash;
    QString text = durationText(figures.elapsedDays, locale);
    if (figures.interrupted)
        text += QCoreApplication::translate("AnalysisTexts", " (прерван)");
    return text;
}

QString measurementCountText(const AnalysisFigures &figures, const QLocale &locale)
{
    return locale.toString(qint64(figures.measurements));
}

QString startVoltsText(const AnalysisFigures &figures, const QLocale &locale)
{
    // As in elapsedText, the count tells a missing figure from a real reading of 0 V.
    return figures.measurements == 0 ? Dash : volts(figures.startVolts, locale);
}

QString presentVoltsText(const AnalysisFigures &figures, const QLocale &locale)
{
    return figures.measurements == 0 ? Dash : volts(figures.presentVolts, locale);
}

QString lossText(const AnalysisFigures &figures, const QLocale &locale)
{
    if (figures.measurements == 0)
        return Dash;
    return number(figures.lossMillivolts, 1, locale) + QCoreApplication::translate("AnalysisTexts", " мВ");
}

QString gapsText(const AnalysisFigures &figures, const QLocale &locale)
{
    if (figures.gaps.count == 0)
        return QCoreApplication::translate("AnalysisTexts", "нет");
    return QCoreApplication::translate("AnalysisTexts", "%1, до %2")
        .arg(locale.toString(qint64(figures.gaps.count)), durationText(figures.gaps.longestDays, locale));
}

QString badValuesText(const AnalysisFigures &figures, const QLocale &locale)
{
    const BadValues &bad = figures.badValues;
    if (bad.count == 0)
        return QCoreApplication::translate("AnalysisTexts", "нет");
    return QCoreApplication::translate("AnalysisTexts", "%1: %2")
        .arg(locale.toString(qint64(bad.count)), badReasonText(bad.firstReason));
}

QString rateText(const AnalysisFigures &figures, const QLocale &locale)
{
    if (figures.rateMillivoltsPerDay && figures.rateInterval)
        return rateFigure(figures, locale, false);
    if (!figures.computed && figures.measurements > 0)
        return QCoreApplication::translate("AnalysisTexts", "расчёт...");
    return QCoreApplication::translate("AnalysisTexts", NotEnoughData);
}

QString rateIntervalText(const AnalysisFigures &figures, const QLocale &locale)
{
    if (!figures.rateInterval)
        return Dash;
    const RateBounds &interval = *figures.rateInterval;
    const int decimals = decimalsFor(interval.halfWidth() / 5.0);
    return number(interval.low, decimals, locale) + QStringLiteral(" … ") + number(interval.high, decimals, locale) +
        QCoreApplication::translate("AnalysisTexts", " мВ/сут");
}

QString ratePercentText(const AnalysisFigures &figures, const QLocale &locale)
{
    if (!figures.ratePercentPer30Days)
        return Dash;
    const double percent = *figures.ratePercentPer30Days;
    return number(percent, std::abs(percent) < 1.0 ? 3 : 2, locale) + QStringLiteral(" %");
}

QString modelText(const AnalysisFigures &figures)
{
    if (!figures.computed || !figures.fit.usable())
        return Dash;
    if (figures.fit.model != RelaxationFit::Model::Relaxation)
        return QCoreApplication::translate("AnalysisTexts", "прямая");
    // Determined or not, the relaxation is in the model; τ's line says which.
    return QCoreApplication::translate("AnalysisTexts", "с релаксацией");
}

QString downWeightedText(const AnalysisFigures &figures, const QLocale &locale)
{
    if (!figures.computed || !figures.fit.usable())
        return Dash;
    const qsizetype count = figures.fit.downWeighted;
    if (count == 0)
        return QCoreApplication::translate("AnalysisTexts", "нет");
    const double percent = 100.0 * double(count) / double(std::max<qsizetype>(1, figures.fit.points));
    return QCoreApplication::translate("AnalysisTexts", "%1 (%2 %)")
        .arg(locale.toString(qint64(count)), number(percent, percent < 1.0 ? 2 : 1, locale));
}

QString windowText(const AnalysisFigures &figures, const QLocale &locale)
{
    const RateWindow &window = figures.rateWindow;
    // Comes before the test for points, so that a wrongly set window is named as such and not
    // shown as a dash.
    if (window.status == RateWindow::Status::InvalidWindow)
        return QCoreApplication::translate("AnalysisTexts", "задано неверно");
    if (window.points == 0)
        return Dash;
    // The length is taken from the window's own first and last days, not from the setting, which
    // windowModeText words.
    return QCoreApplication::translate("AnalysisTexts", "%1, %2 изм.")
        .arg(durationText(window.lastDays - window.firstDays, locale), locale.toString(qint64(window.points)));
}

QString windowSlopeText(const AnalysisFigures &figures, const QLocale &locale)
{
    if (!figures.windowSlopeMillivoltsPerDay) {
        switch (figures.rateWindow.status) {
        case RateWindow::Status::InvalidWindow:
            return QCoreApplication::translate("AnalysisTexts", "окно задано неверно");
        case RateWindow::Status::StartsAfterLastMeasurement:
            return QCoreApplication::translate("AnalysisTexts", "нет измерений в окне");
        default: return QCoreApplication::translate("AnalysisTexts", NotEnoughData);
        }
    }
    const double error = figures.rateWindow.line.slopeStandardError * 1000.0;
    return number(*figures.windowSlopeMillivoltsPerDay, decimalsFor(error), locale) +
        QCoreApplication::translate("AnalysisTexts", " мВ/сут");
}

QString endVoltsText(const AnalysisFigures &figures, const QLocale &locale)
{
    // Without an end voltage endVolts is not shown, so that its value cannot pass for one the
    // operator set.
    return figures.projection.outcome == Projection::Outcome::NoEndVoltage
        ? QCoreApplication::translate("AnalysisTexts", "не задано")
        : volts(figures.projection.endVolts, locale);
}

QString projectionText(const AnalysisFigures &figures, const QLocale &locale)
{
    const Projection &projection = figures.projection;
    switch (projection.outcome) {
    case Projection::Outcome::NotAvailable:
        return !figures.computed && figures.measurements > 0
            ? QCoreApplication::translate("AnalysisTexts", "расчёт...")
            : QCoreApplication::translate("AnalysisTexts", NotEnoughData);
    case Projection::Outcome::NoEndVoltage: return Dash; // its own line says so
    case Projection::Outcome::TestEnded: return QCoreApplication::translate("AnalysisTexts", "тест окончен");
    case Projection::Outcome::Reached: return QCoreApplication::translate("AnalysisTexts", "достигнуто");
    case Projection::Outcome::NeverReached: return QCoreApplication::translate("AnalysisTexts", "не будет достигнуто");
    case Projection::Outcome::At:
        if (projection.remainingDays * SecondsPerDay < 1.0)
            return QCoreApplication::translate("AnalysisTexts", "в ближайшее время");
        return QCoreApplication::translate("AnalysisTexts", "через %1")
            .arg(durationText(projection.remainingDays, locale));
    }
    return {};
}

QString projectionIntervalText(const AnalysisFigures &figures, const QLocale &locale)
{
    const Projection &projection = figures.projection;
    if (projection.outcome != Projection::Outcome::At)
        return Dash;
    const QString earliest = durationText(projection.earliestRemainingDays, locale);
    if (!projection.latestRemainingDays)
        return QCoreApplication::translate("AnalysisTexts", "не ранее чем через %1").arg(earliest);
    // Days apart, the interval in whole days: its ends are not known to the hour.
    if (projection.earliestRemainingDays >= 2.0 && *projection.latestRemainingDays <= LongestDurationDays)
        return QCoreApplication::translate("AnalysisTexts", "%1 … %2 сут")
            .arg(number(std::floor(projection.earliestRemainingDays), 0, locale),
                number(std::ceil(*projection.latestRemainingDays), 0, locale));
    return earliest + QStringLiteral(" … ") + durationText(*projection.latestRemainingDays, locale);
}

QString projectionDateText(const AnalysisFigures &figures, const QLocale &locale)
{
    const Projection &projection = figures.projection;
    // A date needs a crossing that was worked out and a valid start time. The limit of a hundred
    // years also keeps the conversion to milliseconds far within 64 bits.
    if (projection.outcome != Projection::Outcome::At || !figures.started || !figures.started->isValid() ||
        projection.atDays > LongestDurationDays)
        return {};
    // atDays counts from the start of the test, unlike the remainingDays used in projectionText.
    // 2.5 days add 216000000 ms.
    const QDateTime at = figures.started->addMSecs(qint64(std::llround(projection.atDays * SecondsPerDay * 1000.0)));
    return locale.toString(at, QLocale::ShortFormat);
}

QString projectionMethodText(const AnalysisFigures &figures)
{
    switch (figures.projection.method) {
    case Projection::Method::None: return Dash;
    case Projection::Method::Exponential: return QCoreApplication::translate("AnalysisTexts", "по модели");
    case Projection::Method::Linear: return QCoreApplication::translate("AnalysisTexts", "по прямой");
    }
    return {};
}

QString timeConstantText(const AnalysisFigures &figures, const QLocale &locale)
{
    const RelaxationFit &fit = figures.fit;
    if (!figures.computed)
        return QCoreApplication::translate("AnalysisTexts", "не рассчитана");
    if (!fit.usable() || !fit.relaxationConsidered)
        return QCoreApplication::translate("AnalysisTexts", "мало измерений");
    if (fit.model != RelaxationFit::Model::Relaxation || !fit.relaxationDetermined)
        return QCoreApplication::translate("AnalysisTexts", "не определена");
    const double tau = fit.trend.timeConstantDays;
    if (tau < 1.0)
        return withError(tau * 24.0, fit.timeConstantStandardError * 24.0, locale) +
            QCoreApplication::translate("AnalysisTexts", " ч");
    return withError(tau, fit.timeConstantStandardError, locale) + QCoreApplication::translate("AnalysisTexts", " сут");
}

QString amplitudeText(const AnalysisFigures &figures, const QLocale &locale)
{
    const RelaxationFit &fit = figures.fit;
    if (!figures.computed || !fit.usable() || fit.model != RelaxationFit::Model::Relaxation ||
        !fit.relaxationDetermined)
        return Dash;
    return withError(fit.trend.amplitudeVolts * 1000.0, fit.amplitudeStandardError * 1000.0, locale) +
        QCoreApplication::translate("AnalysisTexts", " мВ");
}

QString minimumTestText(const AnalysisFigures &figures, const QLocale &locale)
{
    return durationText(figures.minimumTestDays, locale);
}

QString settlingText(const AnalysisFigures &figures, const QLocale &locale)
{
    if (!(figures.settlingDays > 0.0))
        return QCoreApplication::translate("AnalysisTexts", "нет");
    return durationText(figures.settlingDays, locale);
}

QString verdictLineText(const AnalysisFigures &figures)
{
    if (figures.verdict == Verdict::NoData) {
        if (figures.verdictProblem.isEmpty())
            return verdictText(Verdict::NoData);
        return verdictText(Verdict::NoData) + QStringLiteral(" (") + figures.verdictProblem + u')';
    }
    return (figures.verdictFinal ? QCoreApplication::translate("AnalysisTexts", "окончательно: %1")
                                 : QCoreApplication::translate("AnalysisTexts", "предварительно: %1"))
        .arg(verdictText(figures.verdict));
}

QString verdictStateText(const AnalysisFigures &figures, const QLocale &locale)
{
    if (figures.verdict == Verdict::NoData)
        return figures.verdictProblem;
    if (figures.verdictFinal)
        return QCoreApplication::translate("AnalysisTexts", "окончательно с %1 теста")
            .arg(durationText(figures.verdictState.finalAtDays, locale));
    return QCoreApplication::translate("AnalysisTexts", "предварительно, на %1 теста")
        .arg(durationText(figures.verdictState.checkedAtDays, locale));
}

QString expectedFinalText(const AnalysisFigures &figures, const QLocale &locale)
{
    if (figures.verdict == Verdict::NoData || figures.verdictFinal)
        return {};
    const std::optional<double> &expected = figures.verdictState.expectedFinalDays;
    if (!expected)
        return QCoreApplication::translate("AnalysisTexts", "пока не оценить");
    return QCoreApplication::translate("AnalysisTexts", "к %1 теста (через %2)")
        .arg(durationText(*expected, locale), durationText(std::max(0.0, *expected - figures.lastDays), locale));
}

QString revisionText(const AnalysisFigures &figures, const QLocale &locale)
{
    if (!figures.verdictFinal || !figures.verdictState.revision)
        return {};
    return QCoreApplication::translate("AnalysisTexts", "пересмотр: на %1 теста интервал k вне полосы %2")
        .arg(durationText(figures.verdictState.revisionAtDays, locale), verdictText(figures.verdict));
}

QString windowModeText(const AnalysisWindow &window, const QLocale &locale)
{
    // The shortest form, so 24.0 reads "24". It is prepared for every mode, though LastQuarter
    // leaves it out.
    const QString value = locale.toString(window.value, 'g', QLocale::FloatingPointShortest);
    switch (window.mode) {
    case WindowMode::LastQuarter: return QCoreApplication::translate("AnalysisTexts", "последние 25 % времени теста");
    case WindowMode::LastHours: return QCoreApplication::translate("AnalysisTexts", "последние %1 ч").arg(value);
    case WindowMode::LastDays: return QCoreApplication::translate("AnalysisTexts", "последние %1 сут").arg(value);
    case WindowMode::FromDay: return QCoreApplication::translate("AnalysisTexts", "с %1 сут").arg(value);
    }
    return {};
}

QString statusLineRateText(const AnalysisFigures &figures, const QLocale &locale)
{
    if (!figures.rateMillivoltsPerDay || !figures.rateInterval)
        return {};
    // "≈" marks a rate whose verdict is not final yet; a final one needs no mark.
    return (figures.verdictFinal ? QString() : QStringLiteral("≈")) +
        number(*figures.rateMillivoltsPerDay, decimalsFor(figures.rateInterval->halfWidth()), locale) +
        QCoreApplication::translate("AnalysisTexts", " мВ/сут");
}

QStringList figuresReport(const AnalysisFigures &figures, const QLocale &locale)
{
    QStringList lines{
        QCoreApplication::translate("AnalysisTexts", "Время теста: ") + elapsedText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Измерений: ") + measurementCountText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Пропуски: ") + gapsText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Отброшенные значения: ") + badValuesText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Начальное напряжение U0: ") + startVoltsText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Напряжение сейчас U: ") + presentVoltsText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Падение напряжения U0 - U: ") + lossText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Скорость саморазряда k (95 %): ") + rateText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "То же, % от U0 за 30 сут: ") + ratePercentText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Модель: ") + modelText(figures),
        QCoreApplication::translate("AnalysisTexts", "Постоянная времени релаксации: ") +
            timeConstantText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Амплитуда релаксации: ") + amplitudeText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Ослаблено измерений: ") + downWeightedText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Наклон в окне (") + windowModeText(figures.window, locale) +
            QStringLiteral("): ") + windowSlopeText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Конечное напряжение: ") + endVoltsText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Достижение конечного напряжения: ") +
            projectionText(figures, locale),
    };
    if (const QString date = projectionDateText(figures, locale); !date.isEmpty())
        lines.last() += QStringLiteral(" (") + date + u')';
    if (figures.projection.outcome == Projection::Outcome::At)
        lines << QCoreApplication::translate("AnalysisTexts", "То же, 95 % интервал: ") +
                projectionIntervalText(figures, locale);
    lines << QCoreApplication::translate("AnalysisTexts", "Вердикт: ") + verdictLineText(figures);
    if (figures.verdictFinal)
        lines << QCoreApplication::translate("AnalysisTexts", "Окончательный с: ") +
                durationText(figures.verdictState.finalAtDays, locale);
    else if (const QString expected = expectedFinalText(figures, locale); !expected.isEmpty())
        lines << QCoreApplication::translate("AnalysisTexts", "Окончательный ожидается: ") + expected;
    if (const QString revision = revisionText(figures, locale); !revision.isEmpty())
        lines << revision;
    return lines;
}

QLocale journalLocale()
{
    QLocale locale(QLocale::Russian, QLocale::Russia);
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale;
}

QString journalVerdictText(const AnalysisFigures &figures)
{
    const QLocale locale = journalLocale();
    QString text = QStringLiteral("вердикт: ");
    if (figures.verdict == Verdict::NoData)
        text += verdictWord(Verdict::NoData, true) +
            (figures.verdictProblem.isEmpty() ? QString() : QStringLiteral(" (") + figures.verdictProblem + u')');
    else
        text += (figures.verdictFinal ? QStringLiteral("окончательно ") : QStringLiteral("предварительно ")) +
            verdictWord(figures.verdict, true);
    if (figures.rateMillivoltsPerDay && figures.rateInterval)
        text += QStringLiteral("; скорость саморазряда ") + rateFigure(figures, locale, true);
    return text;
}

QString journalFinalText(const AnalysisFigures &figures)
{
    const QLocale locale = journalLocale();
    QString text =
        QStringLiteral("вердикт окончательный: %1 на %2 теста")
            .arg(verdictWord(figures.verdict, true), duration(figures.verdictState.finalAtDays, locale, true));
    if (figures.rateMillivoltsPerDay && figures.rateInterval)
        text += QStringLiteral("; скорость саморазряда ") + rateFigure(figures, locale, true);
    return text;
}

QString journalRevisionText(const AnalysisFigures &figures)
{
    const QLocale locale = journalLocale();
    QString text = figures.verdictState.revision
        ? QStringLiteral("вердикт %1 на пересмотре: на %2 теста интервал скорости вне его полосы")
              .arg(verdictWord(figures.verdict, true), duration(figures.verdictState.revisionAtDays, locale, true))
        : QStringLiteral("пересмотр вердикта %1 снят").arg(verdictWord(figures.verdict, true));
    if (figures.rateMillivoltsPerDay && figures.rateInterval)
        text += QStringLiteral("; скорость саморазряда ") + rateFigure(figures, locale, true);
    return text;
}
