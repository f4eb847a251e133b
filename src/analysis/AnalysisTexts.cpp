/*
 * Turns the computed analysis figures into the texts and colours the operator reads, with no state
 * of its own. Figures are formatted one to a function, which gives a dash, a reason or an empty
 * text when its figure is missing. figuresReport joins the results of these functions, so the
 * report and a single field word a figure alike. Numbers follow the locale passed in, and the
 * words go through the translator at the time of the call.
 */
#include "AnalysisTexts.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace {

const QString Dash = QStringLiteral("—");
// Only marked for translation here, since this constant is set before a translator can be
// installed; the functions that use it call translate() themselves.
const char *const NotEnoughData = QT_TRANSLATE_NOOP("AnalysisTexts", "недостаточно данных");
constexpr double SecondsPerDay = 86400.0;
constexpr double LongestDurationDays = 36525.0; // a hundred years

// Two significant digits of the standard error, and the value to the same place.
int decimalsFor(double standardError, int fallback = 2)
{
    // A missing, zero or negative error has no leading digit to take the scale from, and its
    // logarithm would not be a usable number.
    if (!std::isfinite(standardError) || standardError <= 0.0)
        return fallback;
    // An error of 0.034 has a logarithm of about -1.47, rounded down to -2, which gives 3
    // decimals; 2.3 gives 1 and 45 gives 0. The clamp keeps an error of 450 from giving -1
    // decimals and a tiny one from giving more than 4.
    return std::clamp(1 - int(std::floor(std::log10(standardError))), 0, 4);
}

QString twoDigits(qint64 value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString withError(double value, double standardError, const QLocale &locale, int minimumDecimals = 0)
{
    // Value and error share the number of decimals: 1.2341 with an error of 0.034 reads "1.234 ±
    // 0.034". The minimum applies when the error is so large that it would hide digits worth
    // showing.
    const int decimals = std::max(decimalsFor(standardError), minimumDecimals);
    QString text = locale.toString(value, 'f', decimals);
    // Without a finite error the value stands alone, with decimalsFor's fallback of 2 decimals or
    // the minimum if that is larger.
    if (std::isfinite(standardError))
        text += QStringLiteral(" ± ") + locale.toString(standardError, 'f', decimals);
    return text;
}

QString volts(double value, const QLocale &locale)
{
    return locale.toString(value, 'f', 3) + QCoreApplication::translate("AnalysisTexts", " В");
}

// Why the exponential is not shown, in place of its τ.
QString fitReason(ExponentialFit::Status status)
{
    // Asked only when the fit is not usable, so Converged has no reason to give. There is no
    // default case, which lets a compiler warn about a status added later without a text.
    switch (status) {
    case ExponentialFit::Status::NotRun: return QCoreApplication::translate("AnalysisTexts", "не рассчитана");
    case ExponentialFit::Status::Converged: return {};
    case ExponentialFit::Status::TooFewPoints: return QCoreApplication::translate("AnalysisTexts", "мало измерений");
    case ExponentialFit::Status::NoTimeSpan:
    case ExponentialFit::Status::FlatVoltage: return QCoreApplication::translate("AnalysisTexts", "нет спада");
    case ExponentialFit::Status::NotConverged:
        return QCoreApplication::translate("AnalysisTexts", "экспонента не сошлась");
    case ExponentialFit::Status::Undetermined: return QCoreApplication::translate("AnalysisTexts", "не определена");
    }
    return {};
}

} // namespace

QString verdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::NoData: return QCoreApplication::translate("AnalysisTexts", "нет данных");
    case Verdict::Pass: return QCoreApplication::translate("AnalysisTexts", "ГОДЕН");
    case Verdict::Warning: return QCoreApplication::translate("AnalysisTexts", "ВНИМАНИЕ");
    case Verdict::Fail: return QCoreApplication::translate("AnalysisTexts", "БРАК");
    }
    return {};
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
    // Infinity gives a dash too, not the "more than 100 years" text, which is for finite
    // durations.
    if (!std::isfinite(days) || days < 0.0)
        return Dash;
    if (days > LongestDurationDays)
        return QCoreApplication::translate("AnalysisTexts", "более 100 лет");
    const double seconds = days * SecondsPerDay;
    // Limits are tested on the rounded number, so 59.7 s becomes 60 and reads as 1 minute 00
    // seconds, never as 60 seconds.
    const qint64 wholeSeconds = std::llround(seconds);
    if (wholeSeconds < 60)
        return QCoreApplication::translate("AnalysisTexts", "%1 с").arg(wholeSeconds);
    if (wholeSeconds < 3600)
        return QCoreApplication::translate("AnalysisTexts", "%1 мин %2 с")
            .arg(wholeSeconds / 60)
            .arg(twoDigits(wholeSeconds % 60));
    // Rounded from the unrounded seconds, not from the whole ones, so that rounding is done once.
    // 7180 s is 119.67 minutes, rounds to 120 and reads as 2 hours 00 minutes.
    const qint64 minutes = std::llround(seconds / 60.0);
    if (minutes < 24 * 60)
        return QCoreApplication::translate("AnalysisTexts", "%1 ч %2 мин")
            .arg(minutes / 60)
            .arg(twoDigits(minutes % 60));
    // A duration just short of a day arrives here by rounding: 86390 s gives 1440 minutes, fails
    // the test above and reads as 1 day 0 hours.
    const qint64 hours = std::llround(seconds / 3600.0);
    // From 100 days on the hours are dropped. 99.99 days round to 2400 hours, so they too go on to
    // the last line and read as 100 days.
    if (hours < 100 * 24)
        return QCoreApplication::translate("AnalysisTexts", "%1 сут %2 ч").arg(hours / 24).arg(hours % 24);
    return QCoreApplication::translate("AnalysisTexts", "%1 сут").arg(locale.toString(qint64(std::llround(days))));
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
    return locale.toString(figures.lossMillivolts, 'f', 1) + QCoreApplication::translate("AnalysisTexts", " мВ");
}

QString rateText(const AnalysisFigures &figures, const QLocale &locale)
{
    // A missing error is passed on as NaN, which makes withError show the rate alone. The window's
    // status is looked at only when there is no rate, to say why.
    if (figures.rateMillivoltsPerDay)
        return withError(*figures.rateMillivoltsPerDay, figures.rateStandardError.value_or(std::nan("")), locale) +
            QCoreApplication::translate("AnalysisTexts", " мВ/сут");
    switch (figures.rateWindow.status) {
    case RateWindow::Status::InvalidWindow: return QCoreApplication::translate("AnalysisTexts", "окно задано неверно");
    case RateWindow::Status::StartsAfterLastMeasurement:
        return QCoreApplication::translate("AnalysisTexts", "нет измерений в окне");
    // Covers every status without a wording of its own, including one added later.
    default: return QCoreApplication::translate("AnalysisTexts", NotEnoughData);
    }
}

QString ratePercentText(const AnalysisFigures &figures, const QLocale &locale)
{
    if (!figures.ratePercentPer30Days)
        return Dash;
    const double percent = *figures.ratePercentPer30Days;
    // Small percentages get a third decimal: 0.4567 reads 0.457 %, while 1.234 reads 1.23 %. The
    // sign does not matter to the choice.
    return locale.toString(percent, 'f', std::abs(percent) < 1.0 ? 3 : 2) + QStringLiteral(" %");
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
    case Projection::Outcome::NotAvailable: return QCoreApplication::translate("AnalysisTexts", NotEnoughData);
    case Projection::Outcome::NoEndVoltage: return Dash; // its own line says so
    case Projection::Outcome::Reached: return QCoreApplication::translate("AnalysisTexts", "достигнуто");
    case Projection::Outcome::NeverReached: return QCoreApplication::translate("AnalysisTexts", "не будет достигнуто");
    case Projection::Outcome::At:
        // Less than a second, zero or a negative remainder gets words instead; durationText would
        // give a dash for a negative one.
        if (projection.remainingDays * SecondsPerDay < 1.0)
            return QCoreApplication::translate("AnalysisTexts", "в ближайшее время");
        return QCoreApplication::translate("AnalysisTexts", "через %1")
            .arg(durationText(projection.remainingDays, locale));
    }
    return {};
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
    case Projection::Method::Exponential: return QCoreApplication::translate("AnalysisTexts", "по экспоненте");
    case Projection::Method::Linear: return QCoreApplication::translate("AnalysisTexts", "по прямой");
    }
    return {};
}

QString timeConstantText(const AnalysisFigures &figures, const QLocale &locale)
{
    const ExponentialFit &fit = figures.fit;
    // The reason is given here only; asymptoteText shows a dash for the same fit, so the report
    // does not repeat it.
    if (!fit.usable())
        return fitReason(fit.status);
    // Below one day the figure is shown in hours. The error is scaled by the same 24 before the
    // decimals are chosen: 0.5 ± 0.02 days reads "12.00 ± 0.48" hours.
    if (fit.timeConstantDays < 1.0)
        return withError(fit.timeConstantDays * 24.0, fit.timeConstantStandardError * 24.0, locale) +
            QCoreApplication::translate("AnalysisTexts", " ч");
    return withError(fit.timeConstantDays, fit.timeConstantStandardError, locale) +
        QCoreApplication::translate("AnalysisTexts", " сут");
}

QString asymptoteText(const AnalysisFigures &figures, const QLocale &locale)
{
    const ExponentialFit &fit = figures.fit;
    if (!fit.usable())
        return Dash;
    // At least 3 decimals, as volts() shows: an error of 0.2 V alone would ask for 2, and 1.25 V
    // reads "1.250 ± 0.200".
    return withError(fit.asymptoteVolts, fit.asymptoteStandardError, locale, 3) +
        QCoreApplication::translate("AnalysisTexts", " В");
}

QString verdictLineText(const AnalysisFigures &figures)
{
    // The problem is added only to a missing verdict, as the reason for it; beside an actual
    // verdict it is left out.
    if (figures.verdict != Verdict::NoData || figures.verdictProblem.isEmpty())
        return verdictText(figures.verdict);
    return verdictText(figures.verdict) + QStringLiteral(" (") + figures.verdictProblem + u')';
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
    // Empty, where rateText gives a reason.
    if (!figures.rateMillivoltsPerDay)
        return {};
    // The same decimals as in rateText, so the status line and the full figure agree digit for
    // digit, only without the error.
    const int decimals = decimalsFor(figures.rateStandardError.value_or(std::nan("")));
    return locale.toString(*figures.rateMillivoltsPerDay, 'f', decimals) +
        QCoreApplication::translate("AnalysisTexts", " мВ/сут");
}

QStringList figuresReport(const AnalysisFigures &figures, const QLocale &locale)
{
    // The projection has to stay the last entry of this list, because the date is appended to
    // whatever line is last.
    QStringList lines{
        QCoreApplication::translate("AnalysisTexts", "Время теста: ") + elapsedText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Измерений: ") + measurementCountText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Начальное напряжение U0: ") + startVoltsText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Напряжение сейчас U: ") + presentVoltsText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Падение напряжения U0 - U: ") + lossText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Окно анализа: ") + windowModeText(figures.window, locale) +
            QStringLiteral("; ") + windowText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Скорость саморазряда: ") + rateText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "То же, % от U0 за 30 сут: ") + ratePercentText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Конечное напряжение: ") + endVoltsText(figures, locale),
        QCoreApplication::translate("AnalysisTexts", "Достижение конечного напряжения: ") +
            projectionText(figures, locale),
    };
    // No date, no brackets: projectionDateText is empty unless the crossing has a calendar date.
    if (const QString date = projectionDateText(figures, locale); !date.isEmpty())
        lines.last() += QStringLiteral(" (") + date + u')';
    // Added only after the date has found its line; moved into the list above, these lines would
    // take the date instead.
    lines << QCoreApplication::translate("AnalysisTexts", "Прогноз: ") + projectionMethodText(figures)
          << QCoreApplication::translate("AnalysisTexts", "Постоянная времени: ") + timeConstantText(figures, locale)
          << QCoreApplication::translate("AnalysisTexts", "Предельное напряжение: ") + asymptoteText(figures, locale)
          << QCoreApplication::translate("AnalysisTexts", "Вердикт: ") + verdictLineText(figures);
    return lines;
}
