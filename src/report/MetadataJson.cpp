#include "MetadataJson.h"

#include "CsvExport.h"
#include "ExportedTest.h"

#include "base/Version.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace metadatajson {

namespace {

constexpr double SecondsPerDay = 86400;

// Seconds from days and a difference of volts carry last-bit noise; the file's numbers
// hold no more than micro-units.
double toMicro(double value)
{
    // Six decimals are kept: a difference of -0.39999999999999947 becomes -399999.99999999947
    // micro-units, rounds to -400000 and comes back as -0.4.
    const double rounded = std::round(value * 1e6) / 1e6;
    // A huge value can overflow to infinity when multiplied by 1e6; it is then returned unrounded.
    return std::isfinite(rounded) ? rounded : value;
}

QJsonValue optionalNumber(const std::optional<double> &value)
{
    return value ? QJsonValue(*value) : QJsonValue();
}

QJsonValue optionalText(const QString &text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

QJsonValue stampOf(const ExportedTest &record, const std::optional<qint64> &instant)
{
    if (!instant)
        return {};
    StampWriter stamps(record.zone);
    return optionalText(stamps.text(*instant));
}

QJsonValue measurementOf(const ExportedTest &record, const Measurement &measurement)
{
    return QJsonObject{
        {QStringLiteral("elapsedDays"), measurement.days},
        {QStringLiteral("voltage"), measurement.volts},
        {QStringLiteral("dateTime"), stampOf(record, record.instantAt(measurement.days))},
    };
}

QJsonValue csvOf(const QString &csvFileName, const csvexport::CsvLayout &layout)
{
    if (csvFileName.isEmpty())
        return {};
    return QJsonObject{
        {QStringLiteral("file"), csvFileName},
        {QStringLiteral("encoding"), QStringLiteral("UTF-8")},
        {QStringLiteral("delimiter"), QString(QLatin1Char(layout.delimiter))},
        {QStringLiteral("decimalSeparator"), QString(QLatin1Char(layout.decimal))},
        {QStringLiteral("header"),
            QString::fromLatin1(csvexport::HeaderRow).replace(u',', QLatin1Char(layout.delimiter))},
        {QStringLiteral("libreOfficeImportOptions"),
            QString::fromLatin1(layout.isDefault() ? LibreOfficeImportOptions : LibreOfficeLocaleImportOptions)},
    };
}

QJsonValue analysisOf(const ExportedTest &record)
{
    if (record.analysis.isEmpty())
        return {};
    QJsonObject figures;
    for (const AnalysisFigure &figure : record.analysis)
        figures.insert(figure.key, figure.value);
    return figures;
}

} // namespace

QJsonObject metadata(const ExportedTest &record, const QString &csvFileName, const csvexport::CsvLayout &layout)
{
    const ResultsDocument &document = record.document;
    const QList<Measurement> &measurements = document.measurements;
    // In time order, whatever order the lines stand in.
    const TestEnds ends = testEnds(measurements);
    const bool any = ends.first.has_value();

    QJsonObject interruption;
    if (!document.interruptionText.isEmpty()) {
        interruption.insert(QStringLiteral("text"), document.interruptionText);
        interruption.insert(QStringLiteral("dateTime"), stampOf(record, record.interruptedUtc));
    }

    return QJsonObject{
        {QStringLiteral("object"), optionalText(document.objectName)},
        {QStringLiteral("task"), optionalText(document.taskText)},
        {QStringLiteral("endVoltage"), optionalNumber(document.endVoltage)},
        {QStringLiteral("endTime"), optionalText(document.endTimeText)},
        {QStringLiteral("start"), stampOf(record, record.startUtc)},
        {QStringLiteral("timeZone"), record.zone.id()},
        {QStringLiteral("measurementCount"), double(measurements.size())},
        {QStringLiteral("firstMeasurement"), any ? measurementOf(record, *ends.first) : QJsonValue()},
        {QStringLiteral("lastMeasurement"), any ? measurementOf(record, *ends.last) : QJsonValue()},
        {QStringLiteral("durationSeconds"), any ? QJsonValue(toMicro(ends.last->days * SecondsPerDay)) : QJsonValue()},
        {QStringLiteral("voltageChange"),
            ends.usable >= 2 ? QJsonValue(toMicro(ends.last->volts - ends.first->volts)) : QJsonValue()},
        // ΔU as the page and the report give it: U₀ − U, mV (voltageChange stays for
        // readers of U − U₀ in volts).
        {QStringLiteral("lossMillivolts"),
            ends.usable >= 2 ? QJsonValue(toMicro((ends.first->volts - ends.last->volts) * 1000.0)) : QJsonValue()},
        {QStringLiteral("interruption"), interruption.isEmpty() ? QJsonValue() : QJsonValue(interruption)},
        {QStringLiteral("skippedLines"), double(document.skippedLines)},
        {QStringLiteral("resultsFile"),
            QJsonObject{
                {QStringLiteral("name"), record.fileName},
                {QStringLiteral("size"), double(record.fileSize)},
                {QStringLiteral("encoding"), record.encoding},
                {QStringLiteral("sha256"), QString::fromLatin1(record.sha256)},
            }},
        {QStringLiteral("csv"), csvOf(csvFileName, layout)},
        {QStringLiteral("stationVersion"), QString::fromLatin1(StationVersion)},
        {QStringLiteral("analysis"), analysisOf(record)},
    };
}

QByteArray metadataText(const ExportedTest &record, const QString &csvFileName, const csvexport::CsvLayout &layout)
{
    return QJsonDocument(metadata(record, csvFileName, layout)).toJson(QJsonDocument::Indented);
}

} // namespace metadatajson
