#include "TerminationSignals.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};
bool listening = false;
constexpr int Handled[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe calls here: the signal number goes down the pipe.
void onSignal(int number)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// A reader of standard output or error that went away answers the write with EPIPE
// instead of ending the station. A handler, not SIG_IGN: an ignored signal would stay
// ignored in the alarm command, a handler is reset by exec.
void onBrokenPipe(int) { }

void setHandler(int number, void (*handler)(int))
{
    struct sigaction action { };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(number, &action, nullptr);
}

} // namespace

void TerminationSignals::installEarly()
{
    setHandler(SIGXFSZ, SIG_IGN);
    setHandler(SIGPIPE, onBrokenPipe);
    if (signalPipe[0] != -1)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        signalPipe[0] = signalPipe[1] = -1;
        return;
    }
    for (int number : Handled)
        setHandler(number, onSignal);
}

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (listening)
        return; // another instance listens
    installEarly();
    if (signalPipe[0] == -1)
        return;
    listening = true;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    m_notifier = notifier;
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    // A signal that came before anyone listened is waiting in the pipe already.
    QTimer::singleShot(0, this, &TerminationSignals::drain);
}

TerminationSignals::~TerminationSignals()
{
    if (!m_notifier)
        return;
    for (int number : Handled)
        setHandler(number, SIG_DFL);
    delete m_notifier;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
    listening = false;
}

void TerminationSignals::drain()
{
    unsigned char byte = 0;
    int last = 0;
    while (::read(signalPipe[0], &byte, 1) == 1)
        last = byte;
    if (last != 0)
        emit terminationRequested(last);
}
