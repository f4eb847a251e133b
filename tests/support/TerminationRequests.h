#pragma once

#include <QList>

#include <optional>

// How a station is asked to end on this platform, sent to this very process:
// signals on POSIX, the console's events on Windows (TerminationRequests_posix.cpp,
// TerminationRequests_windows.cpp).
struct TerminationRequest {
    const char *name;
    int number; // as TerminationSignals reports it
};

QList<TerminationRequest> terminationRequests();
bool requestTermination(int number);

// Whether a write past the file-size limit is kept from ending the process; nullopt
// where there is no such limit (Windows).
std::optional<bool> fileSizeSignalIgnored();
