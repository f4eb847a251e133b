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
        TerminationSignals termination;
        TMF MF(state, prompts);
        // Closed as the operator would close it, so the settings are saved.
        QObject::connect(&termination, &TerminationSignals::terminationRequested, &MF, &QWidget::close);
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
