#include "CheckerTools.h"

QString checkerToolsUnavailableReason()
{
    return QString();
}
