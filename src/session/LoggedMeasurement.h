#pragma once

#include "results/ResultsLines.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// One stored measurement the session appended to the results log and saved: what
// everyone who follows a test is told, once.
struct LoggedMeasurement {
    quint16 recordNumber = 0; // the instrument's; it wraps past 65535
    long double days = 0; // since START, at the instrument clock's full precision
    double volts = 0.0; // as the decoder converted the ADC code
    QString line; // as the log and the results file hold it
    // What the line records (8 decimals of a day, 3 of a volt), which is what every
    // reader of the results file finds in it; empty for a voltage that is not finite.
    std::optional<Measurement> recorded;
};
