#include "ResultsDocument.h"

#include "ResultsLines.h"

#include "base/LocalTimeText.h"

#include <QRegularExpression>

namespace {

const QString ObjectPrefix = QStringLiteral("Объект: ");
const QString TaskPrefix = QStringLiteral("Саморазряд до ");
const QString StartPrefix = QStringLiteral("Начало тестирования: ");
const QString InterruptionPrefix = QStringLiteral("Прервано пользователем: ");

// Two-digit years in short date formats read as the 1900s; a lab record is younger.
QDate lastCentury(QDate date)
{
    return date.isValid() && date.year() < 1970 ? date.addYears(100) : date;
}

} // namespace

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
            document.endVoltage = readLogNumber(match.capturedView(1));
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
        if (const auto measurement = readMeasurementLine(line)) {
            document.measurements.append(*measurement);
        } else if (isInterruptionLine(line)) {
            document.interruptionText = line;
            document.interrupted = parseLocalDateTime(line.mid(InterruptionPrefix.size()), locale);
        } else {
            ++document.skippedLines;
        }
    }
    return document;
}
