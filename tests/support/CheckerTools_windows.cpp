#include "CheckerTools.h"

QString checkerToolsUnavailableReason()
{
    return QStringLiteral("the file is checked by Linux's programs (poppler, python3, LibreOffice), "
                          "which a Windows program cannot start");
}
