#include "shell/TerminationSignals.h"
#include "shell/window/StationApplication.h"
#include "shell/window/StationWindow.h"
#include "shell/window/WidgetPrompts.h"

#include "link/StationState.h"

#include <exception>

// The station takes no arguments and always ends with exit code 0: an error
// that escapes start-up or the event loop is shown, then the process ends.
int main(int argc, char *argv[])
{
    StationApplication application(argc, argv);
    WidgetPrompts prompts;
    application.setErrorDisplay(&prompts);
    StationState state;
    try {
        // SIGINT and SIGTERM close the window as the operator would, so the settings
        // are saved; a message box that waits for the operator is closed first.
        TerminationSignals termination;
        bool terminating = false;
        StationWindow *window = nullptr;
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &application, [&] {
            terminating = true;
            if (QWidget *waiting = QApplication::activeModalWidget())
                waiting->close();
            if (window)
                window->close();
        });

        StationWindow stationWindow(state, prompts);
        window = &stationWindow;
        if (terminating) {
            stationWindow.close();
            return 0;
        }
        stationWindow.centreOnScreen();
        stationWindow.show();
        application.exec();
    } catch (const std::exception &error) {
        application.showError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        application.showError(QString());
    }
    return 0;
}
