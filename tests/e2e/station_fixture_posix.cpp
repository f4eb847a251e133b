#include "e2e/station_fixture.h"

#include <QFile>

#include <csignal>
#include <sys/resource.h>

// What differs between the platforms in how a test watches and ends a station.
namespace e2e {

void StationProcess::limitFileSize(qint64 bytes)
{
    m_process.setChildProcessModifier([bytes] {
        const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
}

bool StationProcess::catches(int signalNumber) const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const quint64 mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask >> (signalNumber - 1)) & 1u;
        }
    }
    return false;
}

qint64 StationProcess::memoryKb(const char *field) const
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid()));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void StationProcess::send(int signalNumber) const
{
    if (pid() > 0)
        ::kill(pid_t(pid()), signalNumber);
}

void StationProcess::kill()
{
    send(SIGKILL);
}

QString StationProcess::fileSizeLimitUnavailableReason()
{
    return QString();
}

QList<StopRequest> stopRequests()
{
    return {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP: the terminal closed", SIGHUP}};
}

QChar stationDecimalPoint()
{
    return u'.';
}

} // namespace e2e
