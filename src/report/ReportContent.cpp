#include "ReportContent.h"

#include "ExportedTest.h"

#include "base/LocalTimeText.h"
#include "base/Version.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

constexpr double SecondsPerDay = 86400;

QString voltsText(double volts, const QLocale &locale)
{
    return locale.toString(volts, 'f', 3) + QCoreApplication::translate("Report", " В");
}

QString lossText(double volts, const QLocale &locale)
{
    return locale.toString(volts * 1000.0, 'f', 1) + QCoreApplication::translate("Report", " мВ");
}

QString offsetText(int seconds)
{
    if (seconds == 0)
        return QStringLiteral("UTC");
    const int magnitude = std::abs(seconds);
    // The sign is taken from the whole offset and the digits from its magnitude: -12600 s gives
    // 12600 / 3600 = 3 and 12600 / 60 % 60 = 30, so "UTC−03:30". Seconds beyond the full minute
    // are not shown.
    return QStringLiteral("UTC%1%2:%3")
        .arg(seconds < 0 ? QStringLiteral("−") : QStringLiteral("+"))
        .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
        .arg(magnitude / 60 % 60, 2, 10, QLatin1Char('0'));
}

QString orNotGiven(const QString &text, const QString &notGiven)
{
    return text.isEmpty() ? notGiven : text;
}

} // namespace

QString durationText(double seconds)
{
    // NaN and infinity must leave here: converting them to qint64 below would be undefined.
    if (!std::isfinite(seconds))
        return QStringLiteral("—");
    QString sign;
    // The parts are split from the magnitude, because floor() would move a negative length to the
    // next lower day.
    if (seconds < 0) {
        sign = QStringLiteral("−");
        seconds = -seconds;
    }
    // Rounding comes before the split so that it carries into the larger units: 59.6 s becomes 60
    // and reads "1 мин", not "60 с".
    const double whole = std::round(seconds);
    const double days = std::floor(whole / SecondsPerDay);
    // What is left after the full days. For 273906 s there are 3 days, 259200 s, and the rest is
    // 14706: 4 hours, 5 minutes and 6 seconds.
    const qint64 rest = qint64(whole - days * SecondsPerDay);
    QStringList parts;
    if (days > 0)
        parts << QCoreApplication::translate("Report", "%1 сут").arg(days, 0, 'f', 0);
    if (rest / 3600 > 0)
        parts << QCoreApplication::translate("Report", "%1 ч").arg(rest / 3600);
    if (rest / 60 % 60 > 0)
        parts << QCoreApplication::translate("Report", "%1 мин").arg(rest / 60 % 60);
    // A length of zero has no other part, so the seconds are written even when they are 0.
    if (rest % 60 > 0 || parts.isEmpty())
        parts << QCoreApplication::translate("Report", "%1 с").arg(rest % 60);
    return sign + parts.join(u' ');
}

QString instantText(const ExportedTest &record, qint64 utcMilliseconds, const QLocale &locale)
{
    const int offset = record.zone.offsetAt(utcMilliseconds).seconds;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(utcMilliseconds + qint64(offset) * 1000, Qt::UTC);
    return shortDateText(local.date(), locale) + u' ' + longTimeText(local.time(), locale) + QStringLiteral(" (") +
        offsetText(offset) + u')';
}

ReportContent reportContent(const ExportedTest &record, const QLocale &locale, qint64 createdUtc)
{
    const ResultsDocument &document = record.document;
    const QList<Measurement> &measurements = document.measurements;
    const TestEnds ends = testEnds(measurements);
    const QString none = QStringLiteral("—");

    ReportContent content;
    content.title = QCoreApplication::translate("Report", "Отчёт об испытании на саморазряд");

    QString start = none;
    if (record.startUtc)
        start = instantText(record, *record.startUtc, locale);
    QString end = none;
    if (ends.last)
        if (const auto instant = record.instantAt(ends.last->days))
            end = instantText(record, *instant, locale);

    content.test = {
        {QCoreApplication::translate("Report", "Объект"),
            orNotGiven(document.objectName, QCoreApplication::translate("Report", "не указан"))},
        {QCoreApplication::translate("Report", "Задание"),
            orNotGiven(document.taskText, QCoreApplication::translate("Report", "не указано"))},
        {QCoreApplication::translate("Report", "Начало испытания"), start},
        {QCoreApplication::translate("Report", "Последнее измерение"), end},
    };
    if (!document.interruptionText.isEmpty()) {
        const QString at =
            record.interruptedUtc ? instantText(record, *record.interruptedUtc, locale) : document.interruptionText;
        content.test.append({QCoreApplication::translate("Report", "Прервано пользователем"), at});
    }
    content.test.append({QCoreApplication::translate("Report", "Длительность"),
        ends.last ? durationText(ends.last->days * SecondsPerDay) : none});
    content.test.append(
        {QCoreApplication::translate("Report", "Число измерений"), locale.toString(measurements.size())});
    content.test.append({QCoreApplication::translate("Report", "U₀ (первое измерение)"),
        ends.first ? voltsText(ends.first->volts, locale) : none});
    content.test.append({QCoreApplication::translate("Report", "U (последнее измерение)"),
        ends.last ? voltsText(ends.last->volts, locale) : none});
    // The page's sign and unit: the loss U₀ − U in mV, positive while the cell discharges.
    content.test.append({QStringLiteral("ΔU = U₀ − U"),
        ends.usable < 2 ? none : lossText(ends.first->volts - ends.last->volts, locale)});
    if (document.skippedLines > 0)
        content.test.append(
            {QCoreApplication::translate("Report", "Пропущено строк"), locale.toString(document.skippedLines)});

    // Rows without a label are the JSON's alone (the other end of an interval, a flag).
    for (const AnalysisFigure &figure : record.analysis) {
        if (!figure.label.isEmpty())
            content.analysis.append({figure.label, figure.text});
    }

    if (measurements.isEmpty())
        content.missing << QCoreApplication::translate(
            "Report", "В файле нет ни одного измерения: напряжения, их изменение и график не построены.");
    else if (measurements.size() == 1)
        content.missing << QCoreApplication::translate(
            "Report", "В файле одно измерение: изменение напряжения и график не построены.");
    if (!document.started)
        content.missing << QCoreApplication::translate(
            "Report", "Нет строки «Начало тестирования» с читаемой датой: время начала и окончания не указано.");
    else if (!record.startUtc)
        content.missing << QCoreApplication::translate("Report",
            "Времени начала нет в часовом поясе станции (перевод часов): время начала и окончания не указано.");

    content.trace = {
        {QCoreApplication::translate("Report", "Файл результатов"), record.fileName},
        {QCoreApplication::translate("Report", "Размер и кодировка"),
            QCoreApplication::translate("Report", "%1 байт, %2")
                .arg(locale.toString(record.fileSize), record.encoding)},
        {QStringLiteral("SHA-256"), QString::fromLatin1(record.sha256)},
        {QCoreApplication::translate("Report", "Станция"),
            QCoreApplication::translate("Report", "«Саморазряд», версия %1").arg(QString::fromLatin1(StationVersion))},
        {QCoreApplication::translate("Report", "Отчёт создан"), instantText(record, createdUtc, locale)},
    };
    return content;
}

std::optional<ReportChartData> reportChartData(const ExportedTest &record)
{
    const QList<Measurement> &measurements = record.document.measurements;
    if (measurements.size() < 2)
        return std::nullopt;
    // The longest time, not the last line's: an edited log out of order still fits.
    double longest = measurements.front().days;
    double earliest = longest;
    for (const Measurement &m : measurements) {
        longest = std::max(longest, m.days);
        earliest = std::min(earliest, m.days);
    }
    ReportChartData data;
    data.unit = chart::timeUnitFor(longest * SecondsPerDay);
    const auto scale = chart::scaleTimeAxis(float(longest * SecondsPerDay / data.unit.secondsPerUnit));
    if (!scale)
        return std::nullopt;
    data.timeScale = *scale;
    data.timeMinimum = std::min(0.0, earliest * data.unit.unitsPerDay);
    data.points.reserve(measurements.size());
    for (const Measurement &m : measurements)
        data.points.append(QPointF(m.days * data.unit.unitsPerDay, m.volts));
    return data;
}
