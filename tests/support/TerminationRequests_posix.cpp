#include "TerminationRequests.h"

#include <csignal>

QList<TerminationRequest> terminationRequests()
{
    return {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP: the terminal closed", SIGHUP}};
}

bool requestTermination(int number)
{
    return std::raise(number) == 0;
}

std::optional<bool> fileSizeSignalIgnored()
{
    struct sigaction current { };
    if (::sigaction(SIGXFSZ, nullptr, &current) != 0)
        return false;
    return current.sa_handler == SIG_IGN;
}
