#include "OutputEcho.h"

#include <cerrno>
#include <io.h>

// A console, a file or a pipe takes the line as it is written: Windows has no
// write that leaves a pipe's full buffer at once. A reader gone ends the echo.
OutputEcho::OutputEcho(int descriptor)
{
    if (descriptor >= 0 && _get_osfhandle(descriptor) != -1)
        m_descriptor = descriptor;
}

OutputEcho::~OutputEcho() = default;

// No SIGPIPE on Windows: a write to a pipe whose reader has gone fails.
void OutputEcho::quietBrokenPipeOnThisThread() { }

OutputEcho::Sent OutputEcho::send(const char *data, qsizetype size, qsizetype &done)
{
    done = 0;
    while (done < size) {
        const int sent = ::_write(m_descriptor, data + done, unsigned(qMin<qsizetype>(size - done, 1 << 20)));
        if (sent > 0) {
            done += sent;
            continue;
        }
        if (sent < 0 && errno == ENOSPC)
            return Sent::Later;
        return Sent::Closed;
    }
    return Sent::All;
}
