/*
 * Rebuilds a stored test either as log lines or as a parsed document. Both start from the same
 * header and share one rule for when a test counts as stopped. The document takes its measurements
 * straight from the store instead of through text.
 */
#include "StoredTestExport.h"

#include "results/ResultsLines.h"

namespace {

QStringList headerOf(const StoredTest &test, const QLocale &locale)
{
    const TestSummary &summary = test.summary;
    // The empty arguments leave a placeholder task line at index 1, which is replaced or removed
    // below.
    QStringList header = headerLines(summary.objectName, {}, {}, {}, summary.startedUtc.toLocalTime(), locale);
    // The task line as the station wrote it, not rebuilt from parts.
    if (summary.taskText.isEmpty())
        header.removeAt(1);
    else
        header[1] = summary.taskText;
    return header;
}

bool stopped(const StoredTest &test)
{
    // The interruption line prints the end time, so a stop without a valid time adds no line.
    return test.summary.endReason == EndReason::Stop && test.summary.endedUtc.isValid();
}

} // namespace

QStringList resultsLogLines(const StoredTest &test, const QLocale &locale)
{
    QStringList lines = headerOf(test, locale);
    lines.reserve(lines.size() + test.measurements.size() + 1);
    for (const StoredMeasurement &measurement : test.measurements)
        lines.append(measurementLine(measurement.days, measurement.volts, locale));
    if (stopped(test))
        lines.append(interruptionLine(test.summary.endedUtc.toLocalTime(), locale));
    return lines;
}

ResultsDocument resultsDocument(const StoredTest &test, const QLocale &locale)
{
    QStringList lines = headerOf(test, locale);
    if (stopped(test))
        lines.append(interruptionLine(test.summary.endedUtc.toLocalTime(), locale));
    // Only the header and STOP's line are parsed; the times are then overwritten with the stored
    // ones.
    ResultsDocument document = readResultsDocument(lines, locale);
    document.started = test.summary.startedUtc.toLocalTime();
    if (stopped(test))
        document.interrupted = test.summary.endedUtc.toLocalTime();
    document.measurements.reserve(test.measurements.size());
    for (const StoredMeasurement &measurement : test.measurements)
        document.measurements.append({measurement.days, measurement.volts});
    return document;
}
