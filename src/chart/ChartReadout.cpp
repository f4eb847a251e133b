#include "ChartReadout.h"

#include <QCoreApplication>

#include <cmath>

namespace chart {

namespace {

// Six significant digits: a time, a voltage or a rate reads to the instrument's
// resolution without a tail of noise; minus as the locale writes it.
QString significant(double value, const QLocale &locale)
{
    return locale.toString(value, 'g', 6);
}

QString timeText(double days, double unitsPerDay, const QLocale &locale)
{
    const QString inUnit = significant(days * unitsPerDay, locale) + u' ' + unitCaption(unitsPerDay);
    if (unitsPerDay == 1)
        return inUnit;
    return inUnit + QStringLiteral(" (") + significant(days, locale) + u' ' +
        QCoreApplication::translate("ChartReadout", "сут") + u')';
}

} // namespace

QString unitCaption(double unitsPerDay)
{
    if (unitsPerDay >= 86400)
        return QCoreApplication::translate("ChartReadout", "с");
    if (unitsPerDay >= 1440)
        return QCoreApplication::translate("ChartReadout", "мин");
    if (unitsPerDay >= 24)
        return QCoreApplication::translate("ChartReadout", "ч");
    return QCoreApplication::translate("ChartReadout", "сут");
}

QString pointReadout(
    double days, double unitsPerDay, double volts, std::optional<double> changeMillivolts, const QLocale &locale)
{
    QString text = timeText(days, unitsPerDay, locale) + QStringLiteral("  ") + locale.toString(volts, 'f', 3) + u' ' +
        QCoreApplication::translate("ChartReadout", "В");
    if (changeMillivolts)
        text += QStringLiteral("  ") + locale.toString(*changeMillivolts, 'f', 1) + u' ' +
            QCoreApplication::translate("ChartReadout", "мВ");
    return text;
}

QString spanReadout(double days, double unitsPerDay, double lossMillivolts, std::optional<double> rateMillivoltsPerDay,
    const QLocale &locale)
{
    const QString rate = rateMillivoltsPerDay ? locale.toString(*rateMillivoltsPerDay, 'f', 2) : QStringLiteral("—");
    return QStringLiteral("Δt ") + timeText(days, unitsPerDay, locale) + QStringLiteral("  ΔU ") +
        locale.toString(lossMillivolts, 'f', 1) + u' ' + QCoreApplication::translate("ChartReadout", "мВ") +
        QStringLiteral("  ") + rate + u' ' + QCoreApplication::translate("ChartReadout", "мВ/сут");
}

} // namespace chart
