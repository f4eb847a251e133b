#include "OutputEcho.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

OutputEcho::OutputEcho(int descriptor)
{
    struct stat status { };
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0)
        return; // nothing there: no echo
    m_descriptor = descriptor;
    if (S_ISREG(status.st_mode))
        return; // a disk takes every line
    if (S_ISSOCK(status.st_mode)) {
        m_socket = true; // sent without waiting, the descriptor's mode left alone
        return;
    }
    // A pipe or a terminal: an open file description of our own that never waits,
    // so the one shared with whoever started the station keeps its mode.
    const QByteArray own = "/proc/self/fd/" + QByteArray::number(descriptor);
    const int reopened = ::open(own.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (reopened >= 0) {
        m_descriptor = reopened;
        m_ownDescriptor = true;
        return;
    }
    // No /proc (or the reader has gone already): only as much as poll says fits.
    m_waitsForRoom = true;
}

void OutputEcho::quietBrokenPipeOnThisThread()
{
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
}

OutputEcho::~OutputEcho()
{
    if (m_ownDescriptor)
        ::close(m_descriptor);
}

OutputEcho::Sent OutputEcho::send(const char *data, qsizetype size, qsizetype &done)
{
    done = 0;
    while (done < size) {
        ssize_t sent;
        if (m_socket) {
            sent = ::send(m_descriptor, data + done, std::size_t(size - done), MSG_DONTWAIT | MSG_NOSIGNAL);
        } else if (m_waitsForRoom) {
            pollfd room{m_descriptor, POLLOUT, 0};
            const int ready = ::poll(&room, 1, 0);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready <= 0)
                return Sent::Later;
            if ((room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
                return Sent::Closed;
            // A pipe with room takes PIPE_BUF bytes without waiting.
            sent = ::write(m_descriptor, data + done, std::size_t(qMin<qsizetype>(size - done, PIPE_BUF)));
        } else {
            sent = ::write(m_descriptor, data + done, std::size_t(size - done));
        }
        if (sent > 0) {
            done += sent;
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        // Full for now (a pipe nobody reads, a full disk under a file): this line is lost.
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOSPC || errno == EFBIG))
            return Sent::Later;
        if (sent < 0 && errno == EPIPE) {
            // The signal the write raised waits, blocked, on this thread: taken here.
            sigset_t brokenPipe;
            sigemptyset(&brokenPipe);
            sigaddset(&brokenPipe, SIGPIPE);
            const timespec now{0, 0};
            [[maybe_unused]] const int taken = ::sigtimedwait(&brokenPipe, nullptr, &now);
        }
        return Sent::Closed; // EPIPE, a reset socket, a descriptor that broke
    }
    return Sent::All;
}
