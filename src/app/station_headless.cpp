#include "base/ConsoleText.h"
#include "base/ProgramArguments.h"
#include "station/HeadlessStation.h"
#include "station/StationCommandLine.h"
#include "station/TerminationSignals.h"

#include <QCoreApplication>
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
    return runHeadlessStation();
}
