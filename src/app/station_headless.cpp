#include "base/ConsoleText.h"
#include "base/ProgramArguments.h"
#include "station/HeadlessStation.h"
#include "station/StationCommandLine.h"
#include "station/StationLock.h"
#include "station/TerminationSignals.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

// `station --headless`, also started as itself: no window, one line per event.
int main(int argc, char *argv[])
{
    consoletext::prepare();
    TerminationSignals::installEarly();
    const QStringList arguments = programArguments(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (const auto done = settleStationOptions(parseStationCommandLine(arguments), out, err))
        return *done;
    QCoreApplication application(argc, argv);
    // One station per directory, before any of its files is read or written.
    StationLock lock(QDir::currentPath());
    if (const auto refused = lock.takeForStart(err))
        return *refused;
    return runHeadlessStation();
}
