#include "ExportedTest.h"

#include "analysis/MeasurementScreen.h"

std::optional<qint64> ExportedTest::instantAt(double days) const
{
    if (!startUtc)
        return std::nullopt;
    return instantAfter(*startUtc, days);
}

bool ExportedTest::recognisable() const
{
    const bool empty = document.measurements.isEmpty() && document.skippedLines == 0;
    return empty || !document.objectName.isEmpty() || !document.taskText.isEmpty() || document.started ||
        !document.measurements.isEmpty() || !document.interruptionText.isEmpty();
}

ExportedTest makeExportedTest(const ResultsSource &source, const QLocale &fileLocale, const StationZone &zone)
{
    ExportedTest record;
    record.fileName = source.fileName;
    record.sha256 = source.sha256;
    record.fileSize = source.size;
    record.encoding = source.encoding;
    record.document = readResultsDocument(source.lines, fileLocale);
    record.zone = zone;
    if (const auto &started = record.document.started)
        record.startUtc = zone.instantOf(started->date(), started->time());
    if (const auto &interrupted = record.document.interrupted)
        record.interruptedUtc = zone.instantOf(interrupted->date(), interrupted->time());
    return record;
}

TestEnds testEnds(const QList<Measurement> &measurements)
{
    TestEnds ends;
    for (const Measurement &m : measurements) {
        if (badValueReason(m))
            continue;
        ++ends.usable;
        if (!ends.first || m.days < ends.first->days)
            ends.first = m;
        if (!ends.last || m.days >= ends.last->days)
            ends.last = m;
    }
    return ends;
}
