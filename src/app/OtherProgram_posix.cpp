#include "OtherProgram.h"

#include <QFile>

#include <unistd.h>

namespace otherprogram {

QString ownExecutable()
{
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

int runInstead(const QString &program, char *argv[])
{
    ::execv(QFile::encodeName(program).constData(), argv);
    return -1;
}

} // namespace otherprogram
