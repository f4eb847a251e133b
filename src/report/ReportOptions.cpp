#include "ReportOptions.h"

#include "store/StoreSettings.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTimeZone>

namespace {

// Every option of the program, with its help text.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Показать эту справку.")};
    QCommandLineOption version{
        {QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Показать версию программы.")};
    QCommandLineOption csv{
        QStringLiteral("csv"), QStringLiteral("Записать измерения в CSV."), QStringLiteral("OUT.csv")};
    QCommandLineOption json{
        QStringLiteral("json"), QStringLiteral("Записать метаданные испытания в JSON."), QStringLiteral("OUT.json")};
    QCommandLineOption pdf{
        QStringLiteral("pdf"), QStringLiteral("Записать отчёт об испытании в PDF."), QStringLiteral("OUT.pdf")};
    QCommandLineOption locale{QStringLiteral("locale"),
        QStringLiteral("Как файл записывает даты и как отчёт показывает числа и даты (например ru_RU); числа "
                       "с точкой и с запятой читаются при любом языке; "
                       "по умолчанию язык системы, а без него ru_RU."),
        QStringLiteral("NAME")};
    QCommandLineOption timeZone{QStringLiteral("time-zone"),
        QStringLiteral("Часовой пояс станции, в котором записано начало испытания (например Europe/Moscow); "
                       "по умолчанию пояс системы."),
        QStringLiteral("ZONE")};
    QCommandLineOption list{QStringLiteral("list"),
        QStringLiteral("Перечислить испытания всех станций из хранилища: номер испытания, Объект, станция, начало, "
                       "длительность, измерений, U₀, U, скорость потери и вердикт.")};
    QCommandLineOption test{QStringLiteral("test"),
        QStringLiteral("Испытание из хранилища по его номеру (из --list) вместо файла результатов."),
        QStringLiteral("UUID")};
    QCommandLineOption store{QStringLiteral("store"),
        QStringLiteral(
            "Хранилище: postgresql://пользователь@сервер:порт/база (пароль из ~/.pgpass) или файл архива "
            "станции; по умолчанию то, что называет Station.ini в каталоге станции, иначе её archive.sqlite."),
        QStringLiteral("URL")};
    QCommandLineOption directory{QStringLiteral("dir"),
        QStringLiteral("Каталог станции: её Station.ini (хранилище, окно анализа и пределы вердикта); "
                       "по умолчанию текущий."),
        QStringLiteral("DIR")};
    QCommandLineOption object{QStringLiteral("object"),
        QStringLiteral("С --list: только Объекты, в названии которых есть этот текст (без учёта регистра)."),
        QStringLiteral("TEXT")};
    QCommandLineOption since{QStringLiteral("since"),
        QStringLiteral("С --list: только испытания, начатые в этот день или позже (2026-11-30 или 30.11.2026)."),
        QStringLiteral("DATE")};

    void addTo(QCommandLineParser &parser) const
    {
        parser.setApplicationDescription(QStringLiteral(
            "Экспорт файла результатов саморазряда в CSV (UTF-8, точка в числах, запятая между полями),\n"
            "метаданные испытания в JSON и отчёт об испытании в PDF (A4).\n"
            "Или испытания из хранилища станций: --list перечисляет их, --test UUID экспортирует одно.\n"
            "Коды выхода: 0 — готово, 1 — файл результатов или хранилище не прочитаны либо выходной "
            "файл\nне сохранён, 2 — неверные параметры."));
        parser.addOptions(
            {help, version, csv, json, pdf, locale, timeZone, list, test, store, directory, object, since});
        parser.addPositionalArgument(QStringLiteral("RESULTS.txt"), QStringLiteral("Файл результатов саморазряда."));
    }
};

ReportOptions refused(const QString &why)
{
    ReportOptions options;
    options.error = why;
    return options;
}

// The same file whatever way its path is written (also before it exists).
QString sameFileKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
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

// Which command, and whether the options go with it.
std::optional<QString> commandProblem(const QCommandLineParser &parser, const Options &o)
{
    const bool listing = parser.isSet(o.list);
    const bool fromStore = listing || parser.isSet(o.test);
    const bool anyOutput = parser.isSet(o.csv) || parser.isSet(o.json) || parser.isSet(o.pdf);
    const QStringList inputs = parser.positionalArguments();
    if (listing && parser.isSet(o.test))
        return QStringLiteral("--list и --test не задаются вместе");
    if (fromStore) {
        if (!inputs.isEmpty())
            return QStringLiteral("файл результатов не задаётся вместе с --list или --test");
        if (listing && anyOutput)
            return QStringLiteral("--list не записывает файлы; испытание экспортирует --test");
        if (!listing && (parser.isSet(o.object) || parser.isSet(o.since)))
            return QStringLiteral("--object и --since только с --list");
    } else {
        for (const QCommandLineOption *storeOnly : {&o.store, &o.directory, &o.object, &o.since}) {
            if (parser.isSet(*storeOnly))
                return QStringLiteral("--%1 только с --list или --test").arg(storeOnly->names().constFirst());
        }
        if (inputs.size() != 1)
            return QStringLiteral("нужен ровно один файл результатов");
    }
    if (!listing && !anyOutput)
        return QStringLiteral("не задан ни один выходной файл (--csv, --json, --pdf)");
    return std::nullopt;
}

// An output must never replace the results file, nor another output.
std::optional<QString> outputProblem(const ReportOptions &options)
{
    QStringList seen;
    if (!options.input.isEmpty())
        seen.append(sameFileKey(options.input));
    for (const std::optional<QString> *output : {&options.csv, &options.json, &options.pdf}) {
        if (!*output)
            continue;
        if ((*output)->isEmpty())
            return QStringLiteral("пустое имя выходного файла");
        const QString key = sameFileKey(**output);
        if (seen.contains(key))
            return QStringLiteral("выходной файл %1 совпадает с другим файлом команды").arg(shownPath(**output));
        seen.append(key);
    }
    return std::nullopt;
}

// Where the store is and which of its tests: the station's directory must exist.
std::optional<QString> storeProblem(const QCommandLineParser &parser, const Options &o, ReportOptions &options)
{
    options.stationDirectory = parser.isSet(o.directory) ? parser.value(o.directory) : QStringLiteral(".");
    if (!QFileInfo(options.stationDirectory).isDir())
        return QStringLiteral("каталог станции %1 не найден").arg(shownPath(options.stationDirectory));
    options.storeLocation =
        parser.isSet(o.store) ? parser.value(o.store) : defaultStoreLocation(options.stationDirectory);
    if (options.storeLocation.isEmpty())
        return QStringLiteral("пустое имя хранилища");
    if (options.command == ReportOptions::Command::List) {
        options.filter.objectContains = parser.value(o.object);
        if (parser.isSet(o.since)) {
            options.filter.since = parseDay(parser.value(o.since));
            if (!options.filter.since)
                return QStringLiteral("неверная дата %1").arg(shownPath(parser.value(o.since)));
        }
        return std::nullopt;
    }
    options.test = QUuid::fromString(parser.value(o.test));
    if (options.test.isNull())
        return QStringLiteral("неверный номер испытания %1").arg(shownPath(parser.value(o.test)));
    return std::nullopt;
}

} // namespace

QString shownPath(const QString &path)
{
    return QStringLiteral("«%1»").arg(QDir::toNativeSeparators(path));
}

QString reportUsage()
{
    QCommandLineParser parser;
    Options().addTo(parser);
    return parser.helpText();
}

ReportOptions parseReportCommandLine(const QStringList &arguments)
{
    const Options o;
    QCommandLineParser parser;
    o.addTo(parser);
    if (!parser.parse(arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return refused(QStringLiteral("неизвестный параметр %1").arg(shownPath(unknown.front())));
        QString error = parser.errorText();
        while (error.endsWith(u'.'))
            error.chop(1);
        return refused(QStringLiteral("ошибка в параметрах (%1)").arg(error));
    }
    ReportOptions options;
    if (parser.isSet(o.help)) {
        options.command = ReportOptions::Command::Help;
        return options;
    }
    if (parser.isSet(o.version)) {
        options.command = ReportOptions::Command::Version;
        return options;
    }
    if (const auto problem = commandProblem(parser, o))
        return refused(*problem);
    options.command = parser.isSet(o.list) ? ReportOptions::Command::List
        : parser.isSet(o.test)             ? ReportOptions::Command::StoredTest
                                           : ReportOptions::Command::ResultsFile;
    if (options.command == ReportOptions::Command::ResultsFile)
        options.input = parser.positionalArguments().front();
    for (const auto &[option, value] :
        {std::pair{&o.csv, &options.csv}, std::pair{&o.json, &options.json}, std::pair{&o.pdf, &options.pdf}}) {
        if (parser.isSet(*option))
            *value = parser.value(*option);
    }
    if (const auto problem = outputProblem(options))
        return refused(*problem);

    options.locale = QLocale::system();
    if (parser.isSet(o.locale)) {
        const QString name = parser.value(o.locale);
        options.locale = QLocale(name);
        if (options.locale.language() == QLocale::C && name != QLatin1String("C"))
            return refused(QStringLiteral("неизвестный язык %1").arg(shownPath(name)));
    } else if (options.locale.language() == QLocale::C) {
        // A server without a language reads dates as a Russian station writes them.
        options.locale = QLocale(QLocale::Russian, QLocale::Russia);
    }
    if (parser.isSet(o.timeZone)) {
        const QTimeZone named(parser.value(o.timeZone).toUtf8());
        if (!named.isValid())
            return refused(QStringLiteral("неизвестный часовой пояс %1").arg(shownPath(parser.value(o.timeZone))));
        options.zone = StationZone(named);
    }
    if (options.command != ReportOptions::Command::ResultsFile) {
        if (const auto problem = storeProblem(parser, o, options))
            return refused(*problem);
    }
    return options;
}
