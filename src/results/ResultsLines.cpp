#include "ResultsLines.h"

#include "base/FixedPoint.h"
#include "base/LocalTimeText.h"

namespace {

QString dateAndTime(const QDateTime &now, const QLocale &locale)
{
    return shortDateText(now.date(), locale) + u' ' + longTimeText(now.time(), locale);
}

} // namespace

QString columnHeader()
{
    return QStringLiteral("Время,сут.   U,В");
}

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

QString measurementLine(long double days, double volts, const QLocale &locale)
{
    return formatFixed(double(days), 8, 15, locale) + u' ' + formatFixed(volts, 3, 10, locale);
}

QString interruptionLine(const QDateTime &now, const QLocale &locale)
{
    return QStringLiteral("Прервано пользователем: ") + dateAndTime(now, locale);
}
