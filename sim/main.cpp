#include "InstrumentServer.h"
#include "SimOptions.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("instrument-sim"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    const ParsedSimOptions parsed = parseSimOptions(QCoreApplication::arguments());
    if (parsed.helpRequested) {
        out << parsed.helpText;
        return 0;
    }
    if (!parsed.options) {
        err << "instrument-sim: " << parsed.error << "\nTry instrument-sim --help.\n";
        return 2;
    }

    InstrumentServer::LineSink log;
    if (!parsed.options->quiet)
        log = [&out](const QString &line) { out << line << Qt::endl; };
    InstrumentServer server(*parsed.options, log);
    if (!server.listen()) {
        err << "instrument-sim: cannot listen on " << parsed.options->address.toString() << ':' << parsed.options->port
            << ": " << server.errorString() << Qt::endl;
        return 1;
    }
    return app.exec();
}
