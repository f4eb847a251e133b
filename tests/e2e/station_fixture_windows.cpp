#include "e2e/station_fixture.h"

#include <QLocale>

#include <csignal>

#include <windows.h>
// after windows.h, which it needs
#include <psapi.h>

// What differs between the platforms in how a test watches and ends a station: on
// Windows the station's stop event (TerminationSignals) stands for SIGTERM, and
// TerminateProcess for SIGKILL.
namespace e2e {

namespace {

std::wstring stopEventName(qint64 pid)
{
    return QStringLiteral("Local\\station-stop-%1").arg(pid).toStdWString();
}

} // namespace

void StationProcess::limitFileSize(qint64) { }

QString StationProcess::fileSizeLimitUnavailableReason()
{
    return QStringLiteral("Windows has no file-size limit of a process to stand in for a full disk");
}

bool StationProcess::catches(int) const
{
    const HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, stopEventName(pid()).c_str());
    if (!event)
        return false;
    CloseHandle(event);
    return true;
}

qint64 StationProcess::memoryKb(const char *field) const
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid()));
    if (!process)
        return -1;
    PROCESS_MEMORY_COUNTERS counters{};
    const bool read = GetProcessMemoryInfo(process, &counters, sizeof counters);
    CloseHandle(process);
    if (!read)
        return -1;
    // The working set is what /proc calls resident.
    const SIZE_T bytes = qstrcmp(field, "VmHWM:") == 0 ? counters.PeakWorkingSetSize : counters.WorkingSetSize;
    return qint64(bytes / 1024);
}

void StationProcess::send(int signalNumber) const
{
    if (pid() <= 0)
        return;
    const HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, stopEventName(pid()).c_str());
    if (!event)
        return;
    // Every polite request is the one the station has; the number is what it reports.
    Q_UNUSED(signalNumber);
    SetEvent(event);
    CloseHandle(event);
}

void StationProcess::kill()
{
    m_process.kill();
}

QList<StopRequest> stopRequests()
{
    return {{"the stop event (SIGTERM)", SIGTERM}};
}

QChar stationDecimalPoint()
{
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? u'.' : point.front();
}

} // namespace e2e
