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

std::optional<QString> OutputEcho::write(const QByteArray &line)
{
    if (!active())
        return std::nullopt;
    const auto closed = [this] {
        m_closed = true;
        const QString text =
            QStringLiteral("стандартный вывод закрыт (его читатель вышел); строки пишутся только в журнал");
        return m_dropped > 0 ? text + QStringLiteral("; не выведено строк: %1").arg(m_dropped) : text;
    };
    // Said once: a pipe read now and then takes some lines and not others, and the
    // journal must not say so at every turn. The count comes at the end.
    const auto drop = [this]() -> std::optional<QString> {
        ++m_dropped;
        if (std::exchange(m_dropReported, true))
            return std::nullopt;
        return QStringLiteral("стандартный вывод не принимает строки (их никто не читает); они пишутся только "
                              "в журнал, пропущенные считаются");
    };

    qsizetype done = 0;
    if (!m_pending.isEmpty()) {
        const Sent sent = send(m_pending.constData(), m_pending.size(), done);
        m_pending.remove(0, done);
        if (sent == Sent::Closed)
            return closed();
        if (sent == Sent::Later)
            return drop();
    }
    const Sent sent = send(line.constData(), line.size(), done);
    if (sent == Sent::Closed)
        return closed();
    if (sent == Sent::Later && done == 0)
        return drop();
    // A line begun goes out whole before the next one, never cut into another.
    if (sent == Sent::Later)
        m_pending = line.mid(done);
    return std::nullopt;
}

std::optional<QString> OutputEcho::finalReport() const
{
    if (m_dropped == 0 || m_closed)
        return std::nullopt;
    return QStringLiteral("на стандартный вывод не выведено строк: %1").arg(m_dropped);
}
