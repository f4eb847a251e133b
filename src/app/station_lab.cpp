// station-lab: the lab's page in a browser, from the lab's store (or one station's
// archive): every station now, each test's chart and downloads, the past tests, and
// /metrics. A service without a display; it only reads.

#include "lab/LabConfig.h"
#include "lab/LabLive.h"
#include "lab/LabServer.h"
#include "station/TerminationSignals.h"

#include "base/ServiceManager.h"
#include "base/Version.h"
#include "store/PostgresUrl.h"
#include "store/StoreSettings.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <variant>

#include <termios.h>
#include <unistd.h>

namespace {

enum ExitCode { Success = 0, Failed = 1, BadOptions = 2 };

void keepToolkitQuiet(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The trace's own categories when asked for (QT_LOGGING_RULES), and what is critical.
    if (type == QtCriticalMsg || type == QtFatalMsg || QByteArray(context.category).startsWith("station."))
        QTextStream(stderr) << message << '\n';
}

int badOptions(const QString &text)
{
    QTextStream(stderr) << QStringLiteral("station-lab: %1. Справка: station-lab --help").arg(text) << '\n';
    return BadOptions;
}

void journal(const QString &text)
{
    QTextStream out(stdout);
    out << QDateTime::currentDateTimeUtc().toString(Qt::ISODate) << ' ' << text << Qt::endl;
}

// A password typed at a terminal is not shown.
QString readPassword()
{
    termios saved{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
        QTextStream(stderr) << "Пароль: " << Qt::flush;
    }
    QTextStream in(stdin);
    const QString password = in.readLine();
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        QTextStream(stderr) << '\n';
    }
    return password;
}

QString storeShown(const QString &location)
{
    if (!isPostgresUrl(location))
        return QDir::toNativeSeparators(location);
    QString ignored;
    const auto target = parsePostgresUrl(location, &ignored);
    return target ? target->displayName() : QStringLiteral("база данных");
}

// The configuration file with the command line over it; an exit code instead when the
// program is done (help, version, a password hashed) or cannot start.
std::variant<LabConfig, int> readCommandLine()
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Страница лаборатории в браузере: все станции сейчас, график и выгрузки каждого испытания, прошлые\n"
        "испытания и /metrics для Prometheus. Читает хранилище станций (базу лаборатории PostgreSQL или\n"
        "archive.sqlite одной станции) и ничего в нём не меняет. По умолчанию слушает 127.0.0.1:8470;\n"
        "на другом адресе только по TLS и с паролем или сертификатами клиентов (файл настроек).\n"
        "Коды выхода: 0 — остановлена сигналом, 1 — не запустилась, 2 — неверные параметры или настройки."));
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Показать эту справку."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")}, QStringLiteral("Показать версию программы."));
    const QCommandLineOption config(QStringLiteral("config"),
        QStringLiteral("Файл настроек (например /etc/station/lab.ini): хранилище, адрес, TLS, пароль, пределы."),
        QStringLiteral("FILE"));
    const QCommandLineOption store(QStringLiteral("store"),
        QStringLiteral("Хранилище: postgresql://пользователь@сервер:порт/база (пароль из ~/.pgpass) или файл "
                       "archive.sqlite станции; по умолчанию из файла настроек, иначе то, что называет Station.ini "
                       "в каталоге станции."),
        QStringLiteral("URL"));
    const QCommandLineOption directory(QStringLiteral("dir"),
        QStringLiteral("Каталог станции, чьё хранилище показать, если оно не задано иначе; по умолчанию текущий."),
        QStringLiteral("DIR"));
    const QCommandLineOption listen(QStringLiteral("listen"),
        QStringLiteral("Адрес, на котором слушать (по умолчанию 127.0.0.1)."), QStringLiteral("ADDRESS"));
    const QCommandLineOption port(QStringLiteral("port"),
        QStringLiteral("Порт (по умолчанию 8470; 0 — любой свободный)."), QStringLiteral("PORT"));
    const QCommandLineOption hashPassword(QStringLiteral("hash-password"),
        QStringLiteral("Прочитать пароль со стандартного ввода и напечатать строку password=… для раздела [access]."));
    parser.addOptions({help, version, config, store, directory, listen, port, hashPassword});

    if (!parser.parse(QCoreApplication::arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty())
            return badOptions(QStringLiteral("неизвестный параметр «%1»").arg(unknown.front()));
        return badOptions(QStringLiteral("ошибка в параметрах (%1)").arg(parser.errorText()));
    }
    if (parser.isSet(help)) {
        QTextStream(stdout) << parser.helpText();
        return Success;
    }
    if (parser.isSet(version)) {
        QTextStream(stdout) << "station-lab " << StationVersion << '\n';
        return Success;
    }
    if (!parser.positionalArguments().isEmpty())
        return badOptions(QStringLiteral("лишний аргумент «%1»").arg(parser.positionalArguments().front()));
    if (parser.isSet(hashPassword)) {
        const QString password = readPassword();
        if (password.isEmpty())
            return badOptions(QStringLiteral("пустой пароль"));
        QTextStream(stdout) << "password=" << LabPassword::make(password).text() << '\n';
        return Success;
    }

    QString error;
    auto settings = readLabConfig(parser.value(config), &error);
    if (!settings)
        return badOptions(error);
    if (parser.isSet(listen) && !settings->address.setAddress(parser.value(listen)))
        return badOptions(QStringLiteral("«%1» не адрес IP").arg(parser.value(listen)));
    if (parser.isSet(port)) {
        bool ok = false;
        const uint number = parser.value(port).toUInt(&ok);
        if (!ok || number > 65535)
            return badOptions(QStringLiteral("неверный порт «%1»").arg(parser.value(port)));
        settings->port = quint16(number);
    }
    if (parser.isSet(store))
        settings->store = parser.value(store).trimmed();
    if (settings->store.isEmpty()) {
        const QString stationDirectory = parser.isSet(directory) ? parser.value(directory) : QStringLiteral(".");
        if (!QFileInfo(stationDirectory).isDir())
            return badOptions(QStringLiteral("каталог станции «%1» не найден").arg(stationDirectory));
        settings->store = defaultStoreLocation(stationDirectory);
    }
    if (isPostgresUrl(settings->store) && !parsePostgresUrl(settings->store, &error))
        return badOptions(error);
    if (const QString problem = labConfigProblem(*settings); !problem.isEmpty())
        return badOptions(problem);
    return *settings;
}

int serve(const LabConfig &settings)
{
    LabServer server(settings);
    QString error;
    if (!server.start(&error)) {
        QTextStream(stderr) << "station-lab: " << error << '\n';
        return Failed;
    }
    const QString scheme = settings.tls() ? QStringLiteral("https") : QStringLiteral("http");
    QString host = settings.address.toString();
    if (settings.address.protocol() == QAbstractSocket::IPv6Protocol)
        host = u'[' + host + u']';
    journal(QStringLiteral("страница открыта: %1://%2:%3/ (хранилище %4)")
                .arg(scheme, host)
                .arg(server.port())
                .arg(storeShown(settings.store)));

    QThread reading;
    reading.setObjectName(QStringLiteral("lab-store"));
    auto *live = new LabLive(settings.store, settings.analysis);
    live->moveToThread(&reading);
    QObject::connect(&reading, &QThread::finished, live, &QObject::deleteLater);
    QObject::connect(&reading, &QThread::started, live, &LabLive::start);
    bool storeWasOpen = true;
    QString shownProblem;
    QObject::connect(live, &LabLive::refreshed, &server,
        [&](const LabSnapshot &snapshot, bool stationsChanged, const QList<QUuid> &tests) {
            server.setSnapshot(snapshot, stationsChanged, tests);
            if (snapshot.storeOpen != storeWasOpen || snapshot.storeProblem != shownProblem) {
                journal(snapshot.storeOpen
                        ? QStringLiteral("хранилище: на связи, станций: %1").arg(snapshot.stations.size())
                        : QStringLiteral("хранилище: нет связи (%1)").arg(snapshot.storeProblem));
                storeWasOpen = snapshot.storeOpen;
                shownProblem = snapshot.storeProblem;
            }
        });
    reading.start();

    // The watchdog hears from the server's event loop: a page that hangs is restarted.
    const auto service = systemServiceManager();
    WatchdogPinger watchdog(*service);
    QTimer heartbeat;
    heartbeat.setInterval(1000);
    QObject::connect(&heartbeat, &QTimer::timeout, [&watchdog] { watchdog.beat(); });
    if (watchdog.enabled())
        heartbeat.start();

    TerminationSignals termination;
    QObject::connect(
        &termination, &TerminationSignals::terminationRequested, QCoreApplication::instance(), [&](int number) {
            service->stopping();
            journal(QStringLiteral("сигнал %1: страница закрывается").arg(number));
            QCoreApplication::quit();
        });
    service->ready();
    const int result = QCoreApplication::exec();
    reading.quit();
    reading.wait();
    return result == 0 ? Success : Failed;
}

} // namespace

int main(int argc, char *argv[])
{
    TerminationSignals::installEarly();
    // The PDF report needs fonts, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(keepToolkitQuiet);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("station-lab"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(StationVersion));

    const auto settings = readCommandLine();
    if (const int *exitCode = std::get_if<int>(&settings))
        return *exitCode;
    return serve(std::get<LabConfig>(settings));
}
