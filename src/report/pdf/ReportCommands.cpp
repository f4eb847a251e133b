#include "ReportCommands.h"

#include "PdfReport.h"

#include "base/AtomicFile.h"
#include "report/AnalysisReportRows.h"
#include "report/CsvExport.h"
#include "report/ExportedTest.h"
#include "report/MetadataJson.h"
#include "report/ResultsSource.h"
#include "report/StoreListing.h"
#include "store/PostgresUrl.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace reportcommand {

namespace {

QString readingProblem(SourceProblem problem, const QString &path)
{
    switch (problem) {
    case SourceProblem::None: break;
    case SourceProblem::CannotRead:
        return QStringLiteral("  Не удалось загрузить файл результатов саморазряда %1!").arg(shownPath(path));
    case SourceProblem::TooLarge:
        return QStringLiteral("  Файл %1 слишком велик для файла результатов саморазряда!").arg(shownPath(path));
    case SourceProblem::Binary:
        return QStringLiteral("  Файл %1 не является файлом результатов саморазряда: в нём двоичные данные!")
            .arg(shownPath(path));
    }
    return {};
}

QString saveFailed(const QString &path)
{
    return QStringLiteral("  Файл %1 не удалось сохранить!").arg(shownPath(path));
}

// A database by user@host:port/db, never with what else its address carries.
QString storeShown(const QString &location)
{
    if (!isPostgresUrl(location))
        return shownPath(location);
    QString ignored;
    const auto target = parsePostgresUrl(location, &ignored);
    return target ? shownPath(target->displayName()) : QStringLiteral("базы данных");
}

bool openStore(StoreReader &reader, const QString &location, QTextStream &err)
{
    QString error;
    if (reader.open(&error))
        return true;
    printError(err, QStringLiteral("  Хранилище %1 не открыто: %2").arg(storeShown(location), error));
    return false;
}

// The CSV, the JSON beside it (naming the CSV) and the PDF, each atomically; one that
// fails does not keep the others from being written.
int writeOutputs(const ExportedTest &record, const ReportOptions &options, QTextStream &err)
{
    int result = Success;
    if (options.csv && !csvexport::writeCsv(*options.csv, record)) {
        printError(err, saveFailed(*options.csv));
        result = Failed;
    }
    if (options.json) {
        const QString csvName = options.csv ? QFileInfo(*options.csv).fileName() : QString();
        if (!writeFileAtomically(*options.json, metadatajson::metadataText(record, csvName))) {
            printError(err, saveFailed(*options.json));
            result = Failed;
        }
    }
    if (options.pdf &&
        !pdfreport::writePdfReport(*options.pdf, record, options.locale, QDateTime::currentMSecsSinceEpoch())) {
        printError(err, saveFailed(*options.pdf));
        result = Failed;
    }
    return result;
}

AnalysisSettings stationSettings(const ReportOptions &options)
{
    return AnalysisSettings::load(AnalysisSettings::pathIn(QDir(options.stationDirectory).absolutePath()));
}

// The station that wrote a results file keeps its Station.ini beside it; a file copied
// elsewhere is judged by the station directory's.
AnalysisSettings resultsFileSettings(const ReportOptions &options)
{
    const QString beside = AnalysisSettings::pathIn(QFileInfo(options.input).absolutePath());
    return QFileInfo(beside).isFile() ? AnalysisSettings::load(beside) : stationSettings(options);
}

} // namespace

void printError(QTextStream &err, const QString &text)
{
    QString line = text;
    line.replace(u'\n', u' ');
    err << line << '\n';
    err.flush();
}

int exportResultsFile(const ReportOptions &options, QTextStream &err)
{
    const SourceReading reading = readResultsSource(options.input);
    if (!reading.source) {
        printError(err, readingProblem(reading.problem, options.input));
        return Failed;
    }
    ExportedTest record = makeExportedTest(*reading.source, options.locale, options.zone);
    if (!record.recognisable()) {
        printError(err,
            QStringLiteral("  В файле %1 нет ни заголовка, ни измерений саморазряда!").arg(shownPath(options.input)));
        return Failed;
    }
    const AnalysisSettings settings = resultsFileSettings(options);
    record.analysis = analysisReportRows(analyseLog(record.document, settings), settings.limits, options.locale);
    return writeOutputs(record, options, err);
}

int listStoredTests(const ReportOptions &options, QTextStream &out, QTextStream &err)
{
    StoreReader reader(options.storeLocation);
    if (!openStore(reader, options.storeLocation, err))
        return Failed;
    QString error;
    const auto tests =
        reader.listTests(options.filter, &error, analysisFigureSource(stationSettings(options), options.locale));
    if (!tests) {
        printError(
            err, QStringLiteral("  Хранилище %1 не прочитано: %2").arg(storeShown(options.storeLocation), error));
        return Failed;
    }
    writeTestList(*tests, options.locale, out);
    return Success;
}

int exportStoredTest(const ReportOptions &options, QTextStream &err)
{
    StoreReader reader(options.storeLocation);
    if (!openStore(reader, options.storeLocation, err))
        return Failed;
    QString error;
    const auto stored = reader.readTest(options.test, &error);
    if (!stored) {
        printError(err, QStringLiteral("  Хранилище %1: %2").arg(storeShown(options.storeLocation), error));
        return Failed;
    }
    return writeOutputs(
        exportedStoredTest(*stored, stationSettings(options), options.locale, options.zone), options, err);
}

} // namespace reportcommand
