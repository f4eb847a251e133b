#include "shell/TerminationSignals.h"
#include "shell/window/MainWindow.h"
#include "shell/window/StationApplication.h"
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
        TMF *window = nullptr;
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &application, [&] {
            terminating = true;
            if (QWidget *waiting = QApplication::activeModalWidget())
                waiting->close();
            if (window)
                window->close();
        });

        TMF MF(state, prompts);
        window = &MF;
        if (terminating) {
            MF.close();
            return 0;
        }
        MF.centreOnScreen();
        MF.show();
        application.exec();
    } catch (const std::exception &error) {
        application.showError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        application.showError(QString());
    }
    return 0;
}
