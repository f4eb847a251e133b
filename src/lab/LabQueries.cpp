#include "LabQueries.h"

#include "LabFigures.h"
#include "LabJson.h"
#include "LabReader.h"

#include "report/CsvExport.h"
#include "report/MetadataJson.h"
#include "report/StoreListing.h"
#include "report/pdf/PdfReport.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QUrl>

namespace labqueries {

namespace {

LabAnswer unreadable(const QString &error)
{
    return LabAnswer::text(503, QStringLiteral("Хранилище не читается: %1").arg(error));
}

std::unique_ptr<LabReader> opened(const QString &location, QString *error)
{
    auto reader = makeLabReader(location);
    if (!reader->open(error))
        return nullptr;
    return reader;
}

// The store's message for a test it does not have, and a 404 for it.
LabAnswer missingOrUnreadable(const QString &error, const QUuid &id)
{
    if (error.startsWith(QStringLiteral("Испытания %1").arg(id.toString(QUuid::WithoutBraces))))
        return LabAnswer::text(404, error);
    return unreadable(error);
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

LabAnswer testList(const QString &location, const LabTestFilter &filter)
{
    QString error;
    const auto reader = opened(location, &error);
    if (!reader)
        return unreadable(error);
    const auto tests = reader->tests(filter, &error);
    if (!tests)
        return unreadable(error);
    QJsonArray array;
    for (const TestSummary &test : *tests)
        array.append(labjson::testJson(test));
    return LabAnswer::json(
        compact({{QStringLiteral("tests"), array}, {QStringLiteral("limited"), tests->size() >= filter.limit}}));
}

LabAnswer testDetail(const QString &location, const QUuid &id, const AnalysisSettings &settings)
{
    QString error;
    const auto reader = opened(location, &error);
    if (!reader)
        return unreadable(error);
    const auto test = reader->test(id, &error);
    if (!test)
        return missingOrUnreadable(error, id);
    const auto stored = reader->storedFigures(id, &error);
    const auto events = reader->events(id, &error);
    auto measurements = reader->windowMeasurements(id, analysisFloorDays(settings.window, *test), &error);
    if (measurements && measurements->size() <= MinimumWindowPoints)
        measurements = reader->windowMeasurements(id, -1.0, &error);
    if (!stored || !events || !measurements)
        return unreadable(error);
    AnalysisFigures analysis = analysisFigures(std::move(*measurements), *test, settings);
    const LabTestFigures figures = stored->fromStation ? *stored : labFigures(analysis, settings);
    // The share of U₀ is of the rate the page shows: the station's k, not one of the
    // window's measurements alone.
    if (stored->fromStation) {
        analysis.ratePercentPer30Days.reset();
        if (figures.rate && analysis.startVolts > 0.0)
            analysis.ratePercentPer30Days = *figures.rate * 30.0 / (analysis.startVolts * 1000.0) * 100.0;
    }
    return LabAnswer::json(compact({
        {QStringLiteral("test"), labjson::testJson(*test)},
        {QStringLiteral("figures"), labjson::figuresJson(figures)},
        {QStringLiteral("analysis"), labjson::analysisJson(analysis)},
        {QStringLiteral("events"), labjson::eventsJson(*events)},
    }));
}

LabAnswer points(const QString &location, const QUuid &id, PointCursor after)
{
    QString error;
    const auto reader = opened(location, &error);
    if (!reader)
        return unreadable(error);
    const auto points = reader->points(id, &after, &error);
    if (!points)
        return unreadable(error);
    LabAnswer answer{200, QByteArrayLiteral("application/octet-stream"), labjson::pointsBytes(*points), {}};
    answer.headers.append({QByteArrayLiteral("X-Points-Next"),
        QByteArray::number(after.segment) + '.' + QByteArray::number(after.ticks)});
    return answer;
}

QString downloadName(const TestSummary &test, ExportKind kind)
{
    QString name = test.objectName.trimmed();
    if (name.isEmpty())
        name = test.id.toString(QUuid::WithoutBraces).left(8);
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    if (test.startedUtc.isValid())
        name += u' ' + test.startedUtc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd"));
    switch (kind) {
    case ExportKind::Csv: return name + QStringLiteral(".csv");
    case ExportKind::Json: return name + QStringLiteral(".json");
    case ExportKind::Pdf: return name + QStringLiteral(".pdf");
    }
    return name;
}

QByteArray contentDisposition(const QString &name)
{
    QByteArray ascii;
    for (const QChar c : name)
        ascii += c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u'"' && c != u'\\' ? char(c.unicode()) : '_';
    return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + QUrl::toPercentEncoding(name);
}

LabAnswer exported(const QString &location, const QUuid &id, ExportKind kind, const AnalysisSettings &settings)
{
    StoreReader reader(location);
    QString error;
    if (!reader.open(&error))
        return unreadable(error);
    const auto stored = reader.readTest(id, &error);
    if (!stored)
        return missingOrUnreadable(error, id);
    // The lines the store makes of a test are read as a Russian station writes them.
    const QLocale locale(QLocale::Russian, QLocale::Russia);
    const ExportedTest record = exportedStoredTest(*stored, settings, locale, StationZone::system());
    const QString name = downloadName(stored->summary, kind);
    LabAnswer answer;
    answer.headers.append({QByteArrayLiteral("Content-Disposition"), contentDisposition(name)});
    switch (kind) {
    case ExportKind::Csv:
        answer.contentType = QByteArrayLiteral("text/csv; charset=utf-8");
        answer.body = csvexport::csvText(record);
        break;
    case ExportKind::Json:
        answer.contentType = QByteArrayLiteral("application/json");
        answer.body = metadatajson::metadataText(record, downloadName(stored->summary, ExportKind::Csv));
        break;
    case ExportKind::Pdf: {
        // The report's writer replaces a file atomically; here it is one of our own.
        QTemporaryDir directory;
        const QString path = directory.filePath(QStringLiteral("report.pdf"));
        QFile file(path);
        if (!directory.isValid() ||
            !pdfreport::writePdfReport(path, record, locale, QDateTime::currentMSecsSinceEpoch()) ||
            !file.open(QIODevice::ReadOnly))
            return LabAnswer::text(500, QStringLiteral("Отчёт PDF не создан"));
        answer.contentType = QByteArrayLiteral("application/pdf");
        answer.body = file.readAll();
        break;
    }
    }
    return answer;
}

} // namespace labqueries
