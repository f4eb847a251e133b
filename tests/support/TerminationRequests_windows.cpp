#include "TerminationRequests.h"

#include <csignal>
#include <windows.h>

QList<TerminationRequest> terminationRequests()
{
    return {{"Ctrl+C", SIGINT}, {"Ctrl+Break", SIGBREAK}};
}

bool requestTermination(int number)
{
    // The events go to every process of the console; a test run without one gets its own.
    if (!GetConsoleWindow() && !AttachConsole(ATTACH_PARENT_PROCESS))
        AllocConsole();
    return GenerateConsoleCtrlEvent(number == SIGBREAK ? CTRL_BREAK_EVENT : CTRL_C_EVENT, 0);
}

std::optional<bool> fileSizeSignalIgnored()
{
    return std::nullopt;
}
