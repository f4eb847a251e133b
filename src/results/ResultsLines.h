#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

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

// A measurement as a line of the log records it.
struct Measurement {
    double days = 0.0; // the instrument's time of the measurement since START
    double volts = 0.0;
    friend bool operator==(const Measurement &, const Measurement &) = default;
};

// The one reading of the log's lines, the same for every reader and whatever the
// locale, since a results file travels between PCs. A number is ASCII digits with an
// optional leading "-", at most one decimal separator (a point or a comma) with
// digits on both sides, and an optional exponent ("1,5E+10", as the writer gives a
// value too large for its digits); no group separators, no blanks, finite only.
std::optional<double> readLogNumber(QStringView text);

// "days volts": two numbers with one blank between them, nothing else. Any other
// line is not a measurement; each reader passes it over and counts it.
std::optional<Measurement> readMeasurementLine(QStringView line);

// The line STOP leaves, known by its text.
bool isInterruptionLine(QStringView line);
