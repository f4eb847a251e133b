#include "ShellScripts.h"

QString shellScriptsUnavailableReason()
{
    return QStringLiteral("the test's commands are POSIX shell scripts, and Windows has no /bin/sh");
}
