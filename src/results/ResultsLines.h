#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

// The lines of the results log, in the order they stand in one test:
// four header lines, measurement lines, at most one interruption line last.
// Numbers and dates follow the given locale (the operator's by default).

// "Время,сут.   U,В": the fourth header line and the caption above and below the log.
QString columnHeader();

// The four header lines written at the start of a test; `now` is read once by the caller.
QStringList headerLines(const QString &objectName, const QString &endVoltageText, const QString &endTimeText,
    const QString &endTimeUnitText, const QDateTime &now, const QLocale &locale = QLocale());

// Days to 15 significant digits shown with 8 decimals, one blank, volts to 10
// significant digits shown with 3 decimals: "1,50000000 12,346".
QString measurementLine(long double days, double volts, const QLocale &locale = QLocale());

// The line STOP leaves in the log (never in the file).
QString interruptionLine(const QDateTime &now, const QLocale &locale = QLocale());
