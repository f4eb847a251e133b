#pragma once

#include <QString>

// Some tests give the station POSIX shell scripts to run (the alarm command, a shell
// around the station). Windows has no /bin/sh, so there they are skipped; the
// Windows way of running a command (a job object) is the same code path.
// ShellScripts_posix.cpp, ShellScripts_windows.cpp.
QString shellScriptsUnavailableReason();

#define SKIP_WITHOUT_SHELL_SCRIPTS()                                                                                   \
    do {                                                                                                               \
        if (const QString reason = shellScriptsUnavailableReason(); !reason.isEmpty())                                 \
            QSKIP(qPrintable(reason));                                                                                 \
    } while (false)
