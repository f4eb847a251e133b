#include "Fifo.h"

QString fifoUnavailableReason()
{
    return QStringLiteral("Windows has no FIFO in the file system");
}

bool makeFifo(const QString &)
{
    return false;
}
