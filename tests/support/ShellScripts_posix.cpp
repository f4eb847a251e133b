#include "ShellScripts.h"

QString shellScriptsUnavailableReason()
{
    return QString();
}
