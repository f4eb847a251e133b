#pragma once

#include "ResultsSource.h"
#include "StationTime.h"

#include "results/ResultsDocument.h"

#include <QJsonValue>
#include <QList>
#include <QLocale>
#include <QString>

#include <optional>

// One figure of the analysis page, already formatted, for the report and the JSON.
// Export and report carry whatever figures they are handed, in their order.
struct AnalysisFigure {
    QString key; // the JSON member, e.g. "rateMillivoltsPerDay"
    QString label; // the report's label, e.g. "Скорость саморазряда, мВ/сут"; empty: the JSON's only
    QString text; // as the report shows it, e.g. "1,23"
    QJsonValue value; // as the JSON carries it: a number, a text, or null
};

// A test as export and report see it: what the log records, where it came from,
// and its instants in the station's zone.
struct ExportedTest {
    QString fileName;
    QByteArray sha256;
    qint64 fileSize = 0;
    QString encoding;
    ResultsDocument document;
    StationZone zone = StationZone::system();
    std::optional<qint64> startUtc; // header line 3 in the zone, milliseconds since 1970 UTC
    std::optional<qint64> interruptedUtc;
    QList<AnalysisFigure> analysis; // empty: no analysis figures to show

    // The instant of the measurement `days` after START; empty without a start.
    std::optional<qint64> instantAt(double days) const;
    // A log with neither a header line nor a measurement nor an interruption is no
    // results log at all (an empty file is one: chosen, not yet started).
    bool recognisable() const;
};

// The first and the last measurement in time among those the instrument could have
// taken: a log edited out of order or holding a damaged value still has its ends.
struct TestEnds {
    std::optional<Measurement> first;
    std::optional<Measurement> last;
    qsizetype usable = 0;
};
TestEnds testEnds(const QList<Measurement> &measurements);

// `fileLocale`: how the file writes its dates (the station's locale); its numbers read
// alike in any locale.
ExportedTest makeExportedTest(const ResultsSource &source, const QLocale &fileLocale, const StationZone &zone);
