#pragma once

#include "ResultsLines.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// A results log read back into what it records: the header's task, the measurements
// and the interruption. Every reader of finished or running tests (figures, export,
// reports, comparison curves) starts here, so they all agree on what a line means.

struct ResultsDocument {
    QString objectName; // header line 1, after "Объект: "; empty without one
    QString taskText; // header line 2 whole; empty without one
    std::optional<double> endVoltage; // volts, read from header line 2
    QString endTimeText; // "30сут" from header line 2: the end time as typed with its unit
    std::optional<QDateTime> started; // header line 3 in the station's local time
    QString interruptionText; // the line STOP left, whole; empty without one
    std::optional<QDateTime> interrupted;
    QList<Measurement> measurements; // in log order, as the lines stand
    qsizetype skippedLines = 0; // lines after the header that are neither measurements nor the interruption
};

// The date and time of a header or interruption line as the locale writes them
// (short date, one blank, long time), read back in the station's local time.
std::optional<QDateTime> parseLocalDateTime(const QString &text, const QLocale &locale = QLocale());

// Reads every line: the header by its texts, measurements wherever they stand (by
// readMeasurementLine). `locale` is how the file writes its dates; its numbers read
// alike in any locale.
ResultsDocument readResultsDocument(const QStringList &lines, const QLocale &locale = QLocale());
