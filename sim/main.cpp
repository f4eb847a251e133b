#include "InstrumentServer.h"
#include "SimOptions.h"
#include "base/ConsoleText.h"

#include "base/Version.h"

#include <QCoreApplication>
#include <QTextStream>

// Exit codes: 0 after --help or --version, 1 the address cannot be bound, 2 a bad command line.
int main(int argc, char *argv[])
{
    consoletext::prepare();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("instrument-sim"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    const ParsedSimOptions parsed = parseSimOptions(QCoreApplication::arguments());
    if (parsed.helpRequested) {
        out << simUsage();
        return 0;
    }
    if (parsed.versionRequested) {
        out << "instrument-sim " << StationVersion << Qt::endl;
        return 0;
    }
    if (!parsed.options) {
        err << "instrument-sim: " << parsed.error << Qt::endl << Qt::endl << simUsage();
        return 2;
    }

    InstrumentServer::LineSink log;
    if (!parsed.options->quiet)
        log = [&out](const QString &line) { out << line << Qt::endl; };
    InstrumentServer server(*parsed.options, log);
    if (!server.listen()) {
        err << "instrument-sim: адрес " << parsed.options->address.toString() << ':' << parsed.options->port
            << " не занять: " << server.errorString() << Qt::endl;
        return 1;
    }
    return app.exec();
}
