#include "TerminationSignals.h"

#include <QTimer>
#include <QWinEventNotifier>

#include <atomic>
#include <csignal>
#include <string>
#include <windows.h>

namespace {

// Set by the console's handler thread, read on the event loop's.
std::atomic<int> pending{0};
HANDLE requested = nullptr; // auto-reset: a request is waiting
// What `kill <pid>` is on POSIX: a program of the same user asks this station to
// stop by setting the event Local\station-stop-<pid> (a console-less station has
// no other polite way in).
HANDLE stopEvent = nullptr;
HANDLE ended = nullptr; // manual-reset: the listening station has closed
bool listening = false;
bool handling = false;
// Windows ends the process when the handler of a close returns, and at the latest
// after 5 s (20 s at shutdown): the station's close is waited for a little less.
constexpr DWORD CloseWaitMs = 4500;

BOOL WINAPI onConsoleEvent(DWORD event)
{
    int number = 0;
    bool ending = false;
    switch (event) {
    case CTRL_C_EVENT: number = SIGINT; break;
    case CTRL_BREAK_EVENT: number = SIGBREAK; break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        number = SIGTERM;
        ending = true;
        break;
    default: return FALSE;
    }
    pending = number;
    SetEvent(requested);
    if (ending)
        WaitForSingleObject(ended, CloseWaitMs);
    return TRUE;
}

} // namespace

void TerminationSignals::installEarly()
{
    if (!requested) {
        requested = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!requested || !ended) {
            if (requested)
                CloseHandle(requested);
            requested = nullptr;
            return;
        }
    }
    if (!stopEvent) {
        const std::wstring name = L"Local\\station-stop-" + std::to_wstring(GetCurrentProcessId());
        stopEvent = CreateEventW(nullptr, FALSE, FALSE, name.c_str());
    }
    if (!handling)
        handling = SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (listening)
        return; // another instance listens
    installEarly();
    if (!handling)
        return;
    listening = true;
    ResetEvent(ended);
    auto *notifier = new QWinEventNotifier(requested, this);
    m_notifier = notifier;
    connect(notifier, &QWinEventNotifier::activated, this, &TerminationSignals::drain);
    if (stopEvent) {
        auto *stop = new QWinEventNotifier(stopEvent, notifier);
        connect(stop, &QWinEventNotifier::activated, this, [this] {
            pending = SIGTERM;
            drain();
        });
        // A stop asked for before anyone listened is waiting in the event.
        if (WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0)
            pending = SIGTERM;
    }
    // A request that came before anyone listened is waiting already.
    QTimer::singleShot(0, this, &TerminationSignals::drain);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    delete m_notifier;
    listening = false;
    // The station has closed: a close that waits in the handler may end the process,
    // and a later Ctrl+C does so at once, as Windows does by default.
    SetEvent(ended);
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
    handling = false;
}

void TerminationSignals::drain()
{
    if (const int number = pending.exchange(0); number != 0)
        emit terminationRequested(number);
}
