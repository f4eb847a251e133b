#include "ResultsLines.h"

#include "base/FixedPoint.h"
#include "base/LocalTimeText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

const QString InterruptionPrefix = QStringLiteral("Прервано пользователем: ");

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Where the digits starting at `at` end; `at` itself when there are none.
qsizetype digitsEnd(QStringView text, qsizetype at)
{
    while (at < text.size() && isDigit(text[at]))
        ++at;
    return at;
}

// The grammar above, checked before any conversion: from_chars then sees only
// texts it reads as written (it would take "inf", "nan" and more).
bool wellFormed(QStringView text)
{
    qsizetype at = text.startsWith(u'-') ? 1 : 0;
    qsizetype end = digitsEnd(text, at);
    if (end == at)
        return false;
    at = end;
    if (at < text.size() && (text[at] == u'.' || text[at] == u',')) {
        end = digitsEnd(text, at + 1);
        if (end == at + 1)
            return false;
        at = end;
    }
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        ++at;
        if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
            ++at;
        end = digitsEnd(text, at);
        if (end == at)
            return false;
        at = end;
    }
    return at == text.size();
}

QString dateAndTime(const QDateTime &now, const QLocale &locale)
{
    return shortDateText(now.date(), locale) + u' ' + longTimeText(now.time(), locale);
}

} // namespace

QString columnHeader()
{
    return QStringLiteral("Время,сут.   U,В");
}

// The typed texts are joined unchanged, with no blank before a unit: "10", "30" and "сут" give
// "Саморазряд до 10В или 30сут".
QStringList headerLines(const QString &objectName, const QString &endVoltageText, const QString &endTimeText,
    const QString &endTimeUnitText, const QDateTime &now, const QLocale &locale)
{
    return {
        QStringLiteral("Объект: ") + objectName,
        QStringLiteral("Саморазряд до ") + endVoltageText + QStringLiteral("В или ") + endTimeText + endTimeUnitText,
        QStringLiteral("Начало тестирования: ") + dateAndTime(now, locale),
        columnHeader(),
    };
}

// ResultsFile::appendMeasurement() recognises a resend by comparing this text, so a change of
// format also changes which measurements count as equal.
QString measurementLine(long double days, double volts, const QLocale &locale)
{
    return formatFixed(double(days), 8, 15, locale) + u' ' + formatFixed(volts, 3, 10, locale);
}

QString interruptionLine(const QDateTime &now, const QLocale &locale)
{
    return InterruptionPrefix + dateAndTime(now, locale);
}

std::optional<double> readLogNumber(QStringView text)
{
    if (!wellFormed(text))
        return std::nullopt;
    // ASCII by now, the comma made a point; a log's numbers fit the buffer on the stack.
    char small[48];
    std::string large;
    char *plain = small;
    if (text.size() > qsizetype(sizeof small)) {
        large.resize(std::size_t(text.size()));
        plain = large.data();
    }
    for (qsizetype i = 0; i < text.size(); ++i)
        plain[i] = text[i] == u',' ? '.' : char(text[i].unicode());
    double value = 0;
    const auto result = std::from_chars(plain, plain + text.size(), value);
    if (result.ec != std::errc() || result.ptr != plain + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<Measurement> readMeasurementLine(QStringView line)
{
    const qsizetype blank = line.indexOf(u' ');
    if (blank < 0)
        return std::nullopt;
    const auto days = readLogNumber(line.left(blank));
    if (!days)
        return std::nullopt;
    const auto volts = readLogNumber(line.mid(blank + 1));
    if (!volts)
        return std::nullopt;
    return Measurement{*days, *volts};
}

bool isInterruptionLine(QStringView line)
{
    return line.startsWith(InterruptionPrefix);
}
