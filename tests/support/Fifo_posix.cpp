#include "Fifo.h"

#include <QFile>

#include <sys/stat.h>

QString fifoUnavailableReason()
{
    return QString();
}

bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}
