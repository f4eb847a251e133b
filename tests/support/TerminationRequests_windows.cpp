#include "TerminationRequests.h"

#include <csignal>
#include <windows.h>

QList<TerminationRequest> terminationRequests()
{
    // Ctrl+Break (SIGBREAK) and the console's close are handled alike, but Wine can
    // send neither to a console's processes, so only Ctrl+C is sent here.
    return {{"Ctrl+C", SIGINT}};
}

bool requestTermination(int number)
{
    // The events go to every process of the console. A test whose output is a pipe
    // may have none it can send to (Wine gives it one that cannot): then one of its own.
    const DWORD event = number == SIGBREAK ? CTRL_BREAK_EVENT : CTRL_C_EVENT;
    if (GenerateConsoleCtrlEvent(event, 0))
        return true;
    FreeConsole();
    return AllocConsole() && GenerateConsoleCtrlEvent(event, 0);
}

std::optional<bool> fileSizeSignalIgnored()
{
    return std::nullopt;
}
