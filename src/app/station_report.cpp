// station-report: the CSV, the JSON metadata and the PDF test report of a results
// file, without a window, for batch work over a folder of old results files; and the
// lab's view of the store: its tests listed, and one of them exported the same way.
// Runs on a machine without a display.

#include "base/AtomicFile.h"
#include "base/ConsoleText.h"
#include "report/CsvExport.h"
#include "report/ExportedTest.h"
#include "report/MetadataJson.h"
#include "report/ResultsSource.h"
#include "report/StoreListing.h"
#include "report/pdf/PdfReport.h"

#include "base/Version.h"
#include "store/PostgresUrl.h"
#include "store/StoreSettings.h"

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <QTimeZone>

#include <cstdio>

namespace {

enum ExitCode { Success = 0, Failed = 1, BadOptions = 2 };

// Standard error carries this program's one-line messages only, not the toolkit's
// notes about the platform it runs on.
void keepToolkitQuiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        QTextStream(stderr) << message << '\n';
}

void printError(const QString &text)
{
    QTextStream err(stderr);
    QString line = text;
    line.replace(u'\n', u' ');
    err << line << '\n';
}

int badOptions(const QString &text)
{
    printError(QStringLiteral("station-report: %1. Справка: station-report --help").arg(text));
    return BadOptions;
}

QString shown(const QString &path)
{
    return QStringLiteral("«%1»").arg(QDir::toNativeSeparators(path));
}

// The same file whatever way its path is written (also before it exists).
QString sameFileKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

QString readingProblem(SourceProblem problem, const QString &path)
{
    switch (problem) {
    case SourceProblem::None: break;
    case SourceProblem::CannotRead:
        return QStringLiteral("  Не удалось загрузить файл результатов саморазряда %1!").arg(shown(path));
    case SourceProblem::TooLarge:
        return QStringLiteral("  Файл %1 слишком велик для файла результатов саморазряда!").arg(shown(path));
    case SourceProblem::Binary:
        return QStringLiteral("  Файл %1 не является файлом результатов саморазряда: в нём двоичные данные!")
            .arg(shown(path));
    }
    return {};
}

QString saveFailed(const QString &path)
{
    return QStringLiteral("  Файл %1 не удалось сохранить!").arg(shown(path));
}

// A database by user@host:port/db, never with what else its address carries.
QString storeShown(const QString &location)
{
    if (!isPostgresUrl(location))
        return shown(location);
    QString ignored;
    const auto target = parsePostgresUrl(location, &ignored);
    return target ? shown(target->displayName()) : QStringLiteral("базы данных");
}

std::optional<QDate> parseDay(const QString &text)
{
    for (const QString &format : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd.MM.yyyy")}) {
        const QDate day = QDate::fromString(text, format);
        if (day.isValid())
            return day;
    }
    return std::nullopt;
}

bool openStore(StoreReader &reader, const QString &location)
{
    QString error;
    if (reader.open(&error))
        return true;
    printError(QStringLiteral("  Хранилище %1 не открыто: %2").arg(storeShown(location), error));
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    consoletext::prepare();
    // A report needs fonts, not a display: unless a platform is named, the offscreen one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(keepToolkitQuiet);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("station-report"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(StationVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Экспорт файла результатов саморазряда в CSV (UTF-8, точка в числах, запятая между полями),\n"
                       "метаданные испытания в JSON и отчёт об испытании в PDF (A4).\n"
                       "Или испытания из хранилища станций: --list перечисляет их, --test UUID экспортирует одно.\n"
                       "Коды выхода: 0 — готово, 1 — файл результатов или хранилище не прочитаны либо выходной файл\n"
                       "не сохранён, 2 — неверные параметры."));
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Показать эту справку."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Показать версию программы."));
    const QCommandLineOption csv(
        QStringLiteral("csv"), QStringLiteral("Записать измерения в CSV."), QStringLiteral("OUT.csv"));
    const QCommandLineOption json(
        QStringLiteral("json"), QStringLiteral("Записать метаданные испытания в JSON."), QStringLiteral("OUT.json"));
    const QCommandLineOption pdf(
        QStringLiteral("pdf"), QStringLiteral("Записать отчёт об испытании в PDF."), QStringLiteral("OUT.pdf"));
    const QCommandLineOption locale(QStringLiteral("locale"),
        QStringLiteral("Как файл записывает даты и как отчёт показывает числа и даты (например ru_RU); числа "
                       "с точкой и с запятой читаются при любом языке; "
                       "по умолчанию язык системы, а без него ru_RU."),
        QStringLiteral("NAME"));
    const QCommandLineOption timeZone(QStringLiteral("time-zone"),
        QStringLiteral("Часовой пояс станции, в котором записано начало испытания (например Europe/Moscow); "
                       "по умолчанию пояс системы."),
        QStringLiteral("ZONE"));
    const QCommandLineOption list(QStringLiteral("list"),
        QStringLiteral("Перечислить испытания всех станций из хранилища: номер испытания, Объект, станция, начало, "
                       "длительность, измерений, U₀, U, скорость потери и вердикт."));
    const QCommandLineOption test(QStringLiteral("test"),
        QStringLiteral("Испытание из хранилища по его номеру (из --list) вместо файла результатов."),
        QStringLiteral("UUID"));
    const QCommandLineOption store(QStringLiteral("store"),
        QStringLiteral(
            "Хранилище: postgresql://пользователь@сервер:порт/база (пароль из ~/.pgpass) или файл архива "
            "станции; по умолчанию то, что называет Station.ini в каталоге станции, иначе её archive.sqlite."),
        QStringLiteral("URL"));
    const QCommandLineOption directory(QStringLiteral("dir"),
        QStringLiteral("Каталог станции: её Station.ini (хранилище, окно анализа и пределы вердикта); "
                       "по умолчанию текущий."),
        QStringLiteral("DIR"));
    const QCommandLineOption object(QStringLiteral("object"),
        QStringLiteral("С --list: только Объекты, в названии которых есть этот текст (без учёта регистра)."),
        QStringLiteral("TEXT"));
    const QCommandLineOption since(QStringLiteral("since"),
        QStringLiteral("С --list: только испытания, начатые в этот день или позже (2026-11-30 или 30.11.2026)."),
        QStringLiteral("DATE"));
    parser.addOptions({help, version, csv, json, pdf, locale, timeZone, list, test, store, directory, object, since});
    parser.addPositionalArgument(QStringLiteral("RESULTS.txt"), QStringLiteral("Файл результатов саморазряда."));

    if (!parser.parse(QCoreApplication::arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return badOptions(QStringLiteral("неизвестный параметр %1").arg(shown(unknown.front())));
        QString error = parser.errorText();
        while (error.endsWith(u'.'))
            error.chop(1);
        return badOptions(QStringLiteral("ошибка в параметрах (%1)").arg(error));
    }
    if (parser.isSet(help)) {
        QTextStream(stdout) << parser.helpText();
        return Success;
    }
    if (parser.isSet(version)) {
        QTextStream(stdout) << "station-report " << StationVersion << '\n';
        return Success;
    }
    const bool listing = parser.isSet(list);
    const bool fromStore = listing || parser.isSet(test);
    const bool anyOutput = parser.isSet(csv) || parser.isSet(json) || parser.isSet(pdf);
    const QStringList inputs = parser.positionalArguments();
    QString input;
    if (listing && parser.isSet(test))
        return badOptions(QStringLiteral("--list и --test не задаются вместе"));
    if (fromStore) {
        if (!inputs.isEmpty())
            return badOptions(QStringLiteral("файл результатов не задаётся вместе с --list или --test"));
        if (listing && anyOutput)
            return badOptions(QStringLiteral("--list не записывает файлы; испытание экспортирует --test"));
        if (!listing && (parser.isSet(object) || parser.isSet(since)))
            return badOptions(QStringLiteral("--object и --since только с --list"));
    } else {
        for (const QCommandLineOption *storeOnly : {&store, &directory, &object, &since}) {
            if (parser.isSet(*storeOnly))
                return badOptions(
                    QStringLiteral("--%1 только с --list или --test").arg(storeOnly->names().constFirst()));
        }
        if (inputs.size() != 1)
            return badOptions(QStringLiteral("нужен ровно один файл результатов"));
        input = inputs.front();
    }
    if (!listing && !anyOutput)
        return badOptions(QStringLiteral("не задан ни один выходной файл (--csv, --json, --pdf)"));

    // An output must never replace the results file, nor another output.
    QStringList seen;
    if (!input.isEmpty())
        seen.append(sameFileKey(input));
    for (const QCommandLineOption *output : {&csv, &json, &pdf}) {
        if (!parser.isSet(*output))
            continue;
        const QString path = parser.value(*output);
        if (path.isEmpty())
            return badOptions(QStringLiteral("пустое имя выходного файла"));
        const QString key = sameFileKey(path);
        if (seen.contains(key))
            return badOptions(QStringLiteral("выходной файл %1 совпадает с другим файлом команды").arg(shown(path)));
        seen.append(key);
    }

    QLocale fileLocale = QLocale::system();
    if (parser.isSet(locale)) {
        const QString name = parser.value(locale);
        fileLocale = QLocale(name);
        if (fileLocale.language() == QLocale::C && name != QLatin1String("C"))
            return badOptions(QStringLiteral("неизвестный язык %1").arg(shown(name)));
    } else if (fileLocale.language() == QLocale::C) {
        // A server without a language reads files as a Russian station writes them.
        fileLocale = QLocale(QLocale::Russian, QLocale::Russia);
    }
    StationZone zone = StationZone::system();
    if (parser.isSet(timeZone)) {
        const QTimeZone named(parser.value(timeZone).toUtf8());
        if (!named.isValid())
            return badOptions(QStringLiteral("неизвестный часовой пояс %1").arg(shown(parser.value(timeZone))));
        zone = StationZone(named);
    }

    ExportedTest record;
    if (fromStore) {
        const QString stationDirectory = parser.isSet(directory) ? parser.value(directory) : QStringLiteral(".");
        if (!QFileInfo(stationDirectory).isDir())
            return badOptions(QStringLiteral("каталог станции %1 не найден").arg(shown(stationDirectory)));
        const QString location = parser.isSet(store) ? parser.value(store) : defaultStoreLocation(stationDirectory);
        if (location.isEmpty())
            return badOptions(QStringLiteral("пустое имя хранилища"));
        QUuid id;
        TestListFilter filter;
        if (listing) {
            filter.objectContains = parser.value(object);
            if (parser.isSet(since)) {
                filter.since = parseDay(parser.value(since));
                if (!filter.since)
                    return badOptions(QStringLiteral("неверная дата %1").arg(shown(parser.value(since))));
            }
        } else {
            id = QUuid::fromString(parser.value(test));
            if (id.isNull())
                return badOptions(QStringLiteral("неверный номер испытания %1").arg(shown(parser.value(test))));
        }
        StoreReader reader(location);
        if (!openStore(reader, location))
            return Failed;
        QString error;
        if (listing) {
            const AnalysisSettings analysis =
                AnalysisSettings::load(AnalysisSettings::pathIn(QDir(stationDirectory).absolutePath()));
            const auto tests = reader.listTests(filter, &error, analysisFigureSource(analysis, fileLocale));
            if (!tests) {
                printError(QStringLiteral("  Хранилище %1 не прочитано: %2").arg(storeShown(location), error));
                return Failed;
            }
            QTextStream out(stdout);
            writeTestList(*tests, fileLocale, out);
            return Success;
        }
        const auto stored = reader.readTest(id, &error);
        if (!stored) {
            printError(QStringLiteral("  Хранилище %1: %2").arg(storeShown(location), error));
            return Failed;
        }
        record = exportedStoredTest(*stored, fileLocale, zone);
    } else {
        const SourceReading reading = readResultsSource(input);
        if (!reading.source) {
            printError(readingProblem(reading.problem, input));
            return Failed;
        }
        record = makeExportedTest(*reading.source, fileLocale, zone);
        if (!record.recognisable()) {
            printError(QStringLiteral("  В файле %1 нет ни заголовка, ни измерений саморазряда!").arg(shown(input)));
            return Failed;
        }
    }

    int result = Success;
    if (parser.isSet(csv) && !csvexport::writeCsv(parser.value(csv), record)) {
        printError(saveFailed(parser.value(csv)));
        result = Failed;
    }
    if (parser.isSet(json)) {
        const QString csvName = parser.isSet(csv) ? QFileInfo(parser.value(csv)).fileName() : QString();
        if (!writeFileAtomically(parser.value(json), metadatajson::metadataText(record, csvName))) {
            printError(saveFailed(parser.value(json)));
            result = Failed;
        }
    }
    if (parser.isSet(pdf) &&
        !pdfreport::writePdfReport(parser.value(pdf), record, fileLocale, QDateTime::currentMSecsSinceEpoch())) {
        printError(saveFailed(parser.value(pdf)));
        result = Failed;
    }
    return result;
}
