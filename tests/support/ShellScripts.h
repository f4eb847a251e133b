#pragma once

#include <QString>

// Some tests give the station POSIX shell scripts to run (the alarm command, a shell
// around the station). Windows has no /bin/sh, so there they are skipped; the
// Windows way of running a command (a job object) is the same code path.
// ShellScripts_posix.cpp, ShellScripts_windows.cpp.
QString shellScriptsUnavailableReason();

// A script of the platform's own shell (sh; cmd.exe on Windows) in `directory` that
// starts `background` and leaves it running, then runs `foreground` and waits for it.
// Each is a program and its arguments, none with a space. Returns the script's path.
QString writeBackgroundScript(
    const QString &directory, const QString &baseName, const QStringList &background, const QStringList &foreground);

#define SKIP_WITHOUT_SHELL_SCRIPTS()                                                                                   \
    do {                                                                                                               \
        if (const QString reason = shellScriptsUnavailableReason(); !reason.isEmpty())                                 \
            QSKIP(qPrintable(reason));                                                                                 \
    } while (false)
