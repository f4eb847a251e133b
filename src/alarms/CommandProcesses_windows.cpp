#include "CommandProcesses.h"

#include <QProcess>

#include <windows.h>
// after windows.h, which they need
#include <tlhelp32.h>

namespace commandprocesses {

namespace {

const char *const JobName = "station-command-job";

// The command's job, closed with its QProcess. A job that closes by itself (the
// station ended, or crashed) ends what is in it; a run that ended as it should
// lets what it left behind go on, as on POSIX.
class CommandJob : public QObject {
public:
    CommandJob(HANDLE job, QObject *parent) : QObject(parent), m_job(job) { setObjectName(QLatin1String(JobName)); }
    ~CommandJob() override
    {
        if (!m_ended) {
            JOBOBJECT_EXTENDED_LIMIT_INFORMATION keep{};
            SetInformationJobObject(m_job, JobObjectExtendedLimitInformation, &keep, sizeof keep);
        }
        CloseHandle(m_job);
    }
    HANDLE handle() const { return m_job; }
    void end()
    {
        m_ended = true;
        TerminateJobObject(m_job, 1);
    }

private:
    HANDLE m_job;
    bool m_ended = false;
};

// A process made with CREATE_SUSPENDED has its one thread waiting.
void resumeThreadsOf(DWORD pid)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != pid)
            continue;
        if (const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID)) {
            ResumeThread(thread);
            CloseHandle(thread);
        }
    }
    CloseHandle(snapshot);
}

} // namespace

void prepare(QProcess &process)
{
    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return; // the command runs on its own; a timeout ends the command alone
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    auto *holder = new CommandJob(job, &process);
    // Suspended until it is in the job, so that nothing it starts can be missed.
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *arguments) { arguments->flags |= CREATE_SUSPENDED; });
    QObject::connect(&process, &QProcess::started, holder, [holder, &process] {
        const DWORD pid = DWORD(process.processId());
        if (const HANDLE child = OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, pid)) {
            AssignProcessToJobObject(holder->handle(), child);
            CloseHandle(child);
        }
        resumeThreadsOf(pid);
    });
}

void endAll(QProcess &process)
{
    if (auto *holder = static_cast<CommandJob *>(process.findChild<QObject *>(QLatin1String(JobName))))
        holder->end();
    process.kill();
}

} // namespace commandprocesses
