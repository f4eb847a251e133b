// station-access-code: sets the access code of manual mode for the station that
// keeps its files in the current directory or the one --dir names. The code comes
// from the argument or, safer (it stays out of the shell's history and the process
// list), from the first line of standard input. Only the code's salted digest is
// written.

#include "base/ConsoleText.h"
#include "panel/AccessCode.h"

#include "base/Version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

namespace {

enum ExitCode { Done = 0, Failed = 1, BadOptions = 2 };

QString usage()
{
    return QStringLiteral("Использование: station-access-code [--dir КАТАЛОГ] [КОД]\n"
                          "Задаёт код доступа к ручному режиму станции. В файл %1 пишется\n"
                          "соль и свёртка кода (PBKDF2-HMAC-SHA256), сам код не хранится. Без аргумента\n"
                          "КОД читается из первой строки стандартного ввода: так он не попадает\n"
                          "в историю оболочки и в список процессов. Станция читает код при запуске.\n"
                          "\n"
                          "  --dir КАТАЛОГ   каталог станции, тот же, что у station --dir; создаётся,\n"
                          "                  если его нет; по умолчанию текущий каталог\n"
                          "  --help          эта справка\n"
                          "  --version       версия\n"
                          "\n"
                          "Коды выхода: 0 — код задан, 1 — код не годится или файл не записан,\n"
                          "2 — неверные параметры.\n")
        .arg(QString::fromLatin1(AccessCode::FileName));
}

QString parseError(const QCommandLineParser &parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty()) {
        const QString &name = unknown.constFirst();
        return QStringLiteral("неизвестный параметр %1%2").arg(name.size() == 1 ? u"-" : u"--", name);
    }
    return QStringLiteral("ошибка в параметрах (%1)").arg(parser.errorText());
}

} // namespace

int main(int argc, char *argv[])
{
    consoletext::prepare();
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringLiteral("help"));
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption dir(QStringLiteral("dir"), QString(), QStringLiteral("DIR"));
    parser.addOptions({help, version, dir});

    // A bad command line touches no file.
    QString error;
    if (!parser.parse(app.arguments()))
        error = parseError(parser);
    else if (parser.positionalArguments().size() > 1)
        error = QStringLiteral("лишний аргумент \"%1\"").arg(parser.positionalArguments().at(1));
    else if (parser.isSet(dir) && parser.value(dir).isEmpty())
        error = QStringLiteral("--dir: каталог не задан");
    if (!error.isEmpty()) {
        err << "station-access-code: " << error << Qt::endl << Qt::endl << usage();
        return BadOptions;
    }
    if (parser.isSet(help)) {
        out << usage();
        return Done;
    }
    if (parser.isSet(version)) {
        out << "station-access-code " << StationVersion << Qt::endl;
        return Done;
    }

    const QStringList arguments = parser.positionalArguments();
    QString text = arguments.isEmpty() ? QTextStream(stdin).readLine() : arguments.front();
    const auto code = AccessCode::parseCode(text);
    text.fill(QLatin1Char('0'));
    if (!code) {
        err << "Код доступа должен быть неотрицательным целым числом без знака и ведущих нулей.\n";
        return Failed;
    }

    const QString directory = parser.isSet(dir) ? parser.value(dir) : QStringLiteral(".");
    if (!QDir().mkpath(directory)) {
        err << "Каталог " << QDir::toNativeSeparators(directory) << " не удалось создать.\n";
        return Failed;
    }
    const QString path = QDir(directory).absoluteFilePath(QString::fromLatin1(AccessCode::FileName));
    if (!AccessCode::store(path, *code)) {
        err << "Файл " << QDir::toNativeSeparators(path) << " не удалось записать.\n";
        return Failed;
    }
    out << "Код доступа задан: " << QDir::toNativeSeparators(path) << "\n";
    return Done;
}
