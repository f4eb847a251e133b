#include "OtherProgram.h"
#include "base/ConsoleText.h"
#include "base/ProgramArguments.h"
#include "station/StationCommandLine.h"
#include "station/StationLock.h"
#include "station/TerminationSignals.h"
#include "window/StationApplication.h"
#include "window/StationWindow.h"
#include "window/WidgetPrompts.h"

#include "link/StationState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

// The headless station is a program of its own, so that it runs without the window's
// libraries in memory: beside this one in the build, in the directory of programs
// not run by hand where installed (relative, so an unpacked package runs as well).
int execHeadless(char *argv[], QTextStream &err)
{
    const QString self = otherprogram::ownExecutable();
    const QDir dir = QFileInfo(self.isEmpty() ? QString::fromLocal8Bit(argv[0]) : self).dir();
    const QString name = QStringLiteral(STATION_HEADLESS_NAME);
    const QStringList candidates{
        dir.filePath(name), QDir::cleanPath(dir.filePath(QStringLiteral(STATION_INSTALLED_HEADLESS_DIR "/") + name))};
    for (const QString &candidate : candidates) {
        if (!QFileInfo(candidate).isFile())
            continue;
        const int exitCode = otherprogram::runInstead(candidate, argv);
        if (exitCode >= 0)
            return exitCode; // Windows: the headless station ran as a child and ended
        err << "station: " << candidate << " не запускается" << Qt::endl;
        return 1;
    }
    err << "station: нет программы станции без окна (" << candidates.join(QStringLiteral(", ")) << ")" << Qt::endl;
    return 1;
}

} // namespace

// Exit codes: 0 done, 1 the station could not start, 2 a bad command line.
int main(int argc, char *argv[])
{
    consoletext::prepare();
    TerminationSignals::installEarly();
    const QStringList arguments = programArguments(argc, argv);
    const StationOptions options = parseStationCommandLine(arguments);
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (options.headless && options.error.isEmpty() && !options.help && !options.version)
        return execHeadless(argv, err);
    if (const auto done = settleStationOptions(options, out, err))
        return *done;

    StationApplication application(argc, argv);
    application.useLanguage(stationLanguage(options));
    WidgetPrompts prompts;
    application.setErrorDisplay(&prompts);
    // One station per directory, before any of its files is read or written.
    StationLock lock(QDir::currentPath());
    {
        // The box of a refusal waits for the operator; a signal closes it as it would the window.
        TerminationSignals termination;
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &application, [] {
            if (QWidget *waiting = QApplication::activeModalWidget())
                waiting->close();
        });
        if (const auto refused = lock.takeForStart(err, &prompts))
            return *refused;
    }
    StationState state;
    // An error that escapes start-up is shown, then the station ends; one that
    // escapes a handler later is shown by the application and the station goes on.
    return application.runGuarded([&] {
        // A close a signal asked for must not wait for an operator: its messages go
        // to standard error, and a message box that waits is closed first.
        TerminationSignals termination;
        bool terminating = false;
        StationWindow *window = nullptr;
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &application, [&] {
            terminating = true;
            prompts.sendToStandardError(true);
            if (QWidget *waiting = QApplication::activeModalWidget())
                waiting->close();
            if (window)
                window->closeUnasked();
        });

        StationWindow stationWindow(state, prompts);
        window = &stationWindow;
        if (terminating) {
            stationWindow.closeUnasked();
            return;
        }
        stationWindow.centreOnScreen();
        stationWindow.show();
        QApplication::exec();
    });
}
