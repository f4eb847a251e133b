#include "StationCommandLine.h"

#include "base/IniFile.h"
#include "base/Version.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

QCommandLineParser &withOptions(QCommandLineParser &parser)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption({QStringLiteral("help"), QString()});
    parser.addOption({QStringLiteral("version"), QString()});
    parser.addOption({QStringLiteral("headless"), QString()});
    parser.addOption({QStringLiteral("dir"), QString(), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("lang"), QString(), QStringLiteral("LANG")});
    return parser;
}

} // namespace

StationOptions parseStationCommandLine(const QStringList &arguments)
{
    StationOptions options;
    QCommandLineParser parser;
    withOptions(parser);
    if (!parser.parse(QStringList{QStringLiteral("station")} + arguments)) {
        options.error = parser.errorText();
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        options.error = QStringLiteral("лишний аргумент: ") + parser.positionalArguments().constFirst();
        return options;
    }
    options.help = parser.isSet(QStringLiteral("help"));
    options.version = parser.isSet(QStringLiteral("version"));
    options.headless = parser.isSet(QStringLiteral("headless"));
    options.directory = parser.value(QStringLiteral("dir"));
    options.language = parser.value(QStringLiteral("lang"));
    if (parser.isSet(QStringLiteral("dir")) && options.directory.isEmpty())
        options.error = QStringLiteral("--dir: каталог не задан");
    else if (!options.language.isEmpty() && options.language != u"ru" && options.language != u"en")
        options.error = QStringLiteral("--lang: ожидается ru или en, получено ") + options.language;
    return options;
}

QString stationUsage()
{
    return QStringLiteral("Использование: station [--dir КАТАЛОГ] [--headless] [--lang ru|en]\n"
                          "Станция оператора регистратора саморазряда: связь с прибором (TCP, порт 5003),\n"
                          "задание и ход теста, файл результатов, график напряжения.\n"
                          "\n"
                          "  --dir КАТАЛОГ   каталог для Settings.bin, Station.ini, AccessCode.cfg и журнала\n"
                          "                  (создаётся, если его нет); по умолчанию текущий каталог\n"
                          "  --headless      без окна: та же работа по Settings.bin, по строке на событие\n"
                          "                  в стандартный вывод; завершение по SIGTERM, SIGINT или SIGHUP\n"
                          "  --lang ru|en    язык окна (файлы станции язык не меняют)\n"
                          "  --help          эта справка\n"
                          "  --version       версия\n");
}

std::optional<int> settleStationOptions(const StationOptions &options, QTextStream &out, QTextStream &err)
{
    if (!options.error.isEmpty()) {
        err << "station: " << options.error << Qt::endl << Qt::endl << stationUsage();
        return 2;
    }
    if (options.help) {
        out << stationUsage();
        return 0;
    }
    if (options.version) {
        out << "station " << StationVersion << Qt::endl;
        return 0;
    }
    if (!options.directory.isEmpty() && (!QDir().mkpath(options.directory) || !QDir::setCurrent(options.directory))) {
        err << "station: каталог " << options.directory << " недоступен" << Qt::endl;
        return 1;
    }
    // A directory deleted under us still reads as a path; nothing may be written "beside" it.
    if (!QFileInfo(QDir::currentPath()).isDir() || !QFileInfo::exists(QStringLiteral("."))) {
        err << "station: рабочий каталог удалён или недоступен; станция не запущена" << Qt::endl;
        return 1;
    }
    return std::nullopt;
}

QString stationLanguage(const StationOptions &options)
{
    if (!options.language.isEmpty())
        return options.language;
    IniFile ini(QStringLiteral("Station.ini"));
    return ini.settings().value(QStringLiteral("language")).toString() == u"en" ? QStringLiteral("en")
                                                                                : QStringLiteral("ru");
}
