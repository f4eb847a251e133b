#include "ResultsDocument.h"

#include "ResultsLines.h"

#include "base/LocalTimeText.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

namespace {

const QString ObjectPrefix = QStringLiteral("Объект: ");
const QString TaskPrefix = QStringLiteral("Саморазряд до ");
const QString StartPrefix = QStringLiteral("Начало тестирования: ");
const QString InterruptionPrefix = QStringLiteral("Прервано пользователем: ");

// Reads a number in the locale's notation or, since files travel, in the C locale's.
// Plain "-123,456" texts, nearly all that a log holds, skip QLocale's general parser
// (slow, and it copies the locale for every number); from_chars gives the same
// correctly rounded value.
class NumberReader {
public:
    explicit NumberReader(const QLocale &locale) : m_locale(locale), m_c(QLocale::c())
    {
        m_locale.setNumberOptions(QLocale::RejectGroupSeparator);
        m_c.setNumberOptions(QLocale::RejectGroupSeparator);
        const QString point = m_locale.decimalPoint();
        m_separator = point.size() == 1 ? point.at(0) : QChar(u'.');
        m_localeMinus = m_locale.negativeSign() == QLatin1String("-");
    }

    std::optional<double> read(QStringView text) const
    {
        if (text.isEmpty())
            return std::nullopt;
        if (const auto plain = readPlain(text))
            return plain;
        for (const QLocale &candidate : {m_locale, m_c}) {
            bool ok = false;
            const double value = candidate.toDouble(text, &ok);
            if (ok)
                return std::isfinite(value) ? std::optional(value) : std::nullopt;
        }
        return std::nullopt;
    }

private:
    // Digits with at most one separator between digits and an optional leading "-";
    // empty for anything else, which the general parsers then judge.
    std::optional<double> readPlain(QStringView text) const
    {
        char plain[40];
        if (text.size() >= qsizetype(sizeof plain))
            return std::nullopt;
        qsizetype length = 0;
        bool digitSeen = false;
        QChar separator;
        bool minus = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c >= u'0' && c <= u'9') {
                plain[length++] = char(c.unicode());
                digitSeen = true;
            } else if ((c == m_separator || c == u'.') && separator.isNull() && digitSeen) {
                plain[length++] = '.';
                separator = c;
            } else if (c == u'-' && i == 0) {
                plain[length++] = '-';
                minus = true;
            } else {
                return std::nullopt;
            }
        }
        // "-" is the C locale's minus; the operator's locale may write another.
        if (!digitSeen || plain[length - 1] == '.' || (minus && separator != u'.' && !m_localeMinus))
            return std::nullopt;
        double value = 0;
        const auto result = std::from_chars(plain, plain + length, value);
        if (result.ec != std::errc() || result.ptr != plain + length)
            return std::nullopt;
        return value;
    }

    QLocale m_locale;
    QLocale m_c;
    QChar m_separator;
    bool m_localeMinus = false;
};

std::optional<Measurement> parseMeasurement(const QString &line, const NumberReader &reader)
{
    const qsizetype blank = line.indexOf(u' ');
    if (blank <= 0 || line.indexOf(u' ', blank + 1) != -1)
        return std::nullopt;
    const auto days = reader.read(QStringView(line).left(blank));
    if (!days)
        return std::nullopt;
    const auto volts = reader.read(QStringView(line).mid(blank + 1));
    if (!volts)
        return std::nullopt;
    return Measurement{*days, *volts};
}

// Two-digit years in short date formats read as the 1900s; a lab record is younger.
QDate lastCentury(QDate date)
{
    return date.isValid() && date.year() < 1970 ? date.addYears(100) : date;
}

} // namespace

std::optional<Measurement> parseMeasurementLine(const QString &line, const QLocale &locale)
{
    return parseMeasurement(line, NumberReader(locale));
}

std::optional<QDateTime> parseLocalDateTime(const QString &text, const QLocale &locale)
{
    // A date format may hold blanks of its own: try every blank as the one between.
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b\\s*"));
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    timeFormat.remove(zone);
    timeFormat = timeFormat.trimmed();
    for (qsizetype blank = text.indexOf(u' '); blank > 0; blank = text.indexOf(u' ', blank + 1)) {
        const QDate date = lastCentury(locale.toDate(text.left(blank), QLocale::ShortFormat));
        const QTime time = locale.toTime(text.mid(blank + 1), timeFormat);
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    return std::nullopt;
}

ResultsDocument readResultsDocument(const QStringList &lines, const QLocale &locale)
{
    static const QRegularExpression task(QStringLiteral("^Саморазряд до (.*)В или (.*)$"));
    const NumberReader reader(locale);
    ResultsDocument document;
    qsizetype first = 0;
    // The header's lines are known by their texts in their places; a log without them
    // (edited, or cut) is read for measurements all the same.
    if (lines.size() > 0 && lines[0].startsWith(ObjectPrefix)) {
        document.objectName = lines[0].mid(ObjectPrefix.size());
        first = 1;
    }
    if (lines.size() > first && lines[first].startsWith(TaskPrefix)) {
        document.taskText = lines[first];
        if (const auto match = task.match(lines[first]); match.hasMatch()) {
            document.endVoltage = reader.read(match.capturedView(1));
            document.endTimeText = match.captured(2);
        }
        ++first;
    }
    if (lines.size() > first && lines[first].startsWith(StartPrefix)) {
        document.started = parseLocalDateTime(lines[first].mid(StartPrefix.size()), locale);
        ++first;
    }
    if (lines.size() > first && lines[first] == columnHeader())
        ++first;

    document.measurements.reserve(lines.size() - first);
    for (qsizetype i = first; i < lines.size(); ++i) {
        const QString &line = lines[i];
        if (const auto measurement = parseMeasurement(line, reader)) {
            document.measurements.append(*measurement);
        } else if (line.startsWith(InterruptionPrefix)) {
            document.interruptionText = line;
            document.interrupted = parseLocalDateTime(line.mid(InterruptionPrefix.size()), locale);
        } else {
            ++document.skippedLines;
        }
    }
    return document;
}
