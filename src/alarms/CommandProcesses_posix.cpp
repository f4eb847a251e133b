#include "CommandProcesses.h"

#include <QProcess>

#include <csignal>
#include <unistd.h>

namespace commandprocesses {

void prepare(QProcess &process)
{
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void endAll(QProcess &process)
{
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    process.kill();
}

} // namespace commandprocesses
