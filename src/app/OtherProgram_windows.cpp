#include "OtherProgram.h"

#include <QDir>

#include <vector>

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

namespace otherprogram {

QString ownExecutable()
{
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD size = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
        if (size == 0)
            return QString();
        if (size < name.size())
            return QDir::fromNativeSeparators(QString::fromWCharArray(name.data(), int(size)));
        name.resize(name.size() * 2);
    }
}

int runInstead(const QString &program, char *[])
{
    // The arguments as Windows gave them, not re-encoded through the ANSI code page.
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments)
        return -1;
    const std::wstring file = QDir::toNativeSeparators(program).toStdWString();
    // One command line for the child: each argument quoted as its C runtime splits it.
    std::vector<std::wstring> quoted;
    quoted.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        std::wstring text = L"\"";
        int backslashes = 0;
        for (const wchar_t *c = arguments[i]; *c; ++c) {
            if (*c == L'\\') {
                ++backslashes;
                continue;
            }
            text.append(std::size_t(*c == L'"' ? backslashes * 2 + 1 : backslashes), L'\\');
            backslashes = 0;
            text.push_back(*c);
        }
        text.append(std::size_t(backslashes * 2), L'\\');
        text.push_back(L'"');
        quoted.push_back(std::move(text));
    }
    LocalFree(arguments);
    std::wstring commandLine;
    for (const std::wstring &argument : quoted) {
        if (!commandLine.empty())
            commandLine.push_back(L' ');
        commandLine.append(argument);
    }
    // The headless station ends with this process, as it would have replaced it: both
    // in a job that ends what is in it when its last handle, this process's, closes.
    if (const HANDLE job = CreateJobObjectW(nullptr, nullptr)) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
            !AssignProcessToJobObject(job, GetCurrentProcess()))
            CloseHandle(job);
    }
    // This window program's standard handles named as such: the C runtime of a
    // program without a console would hand the child none (the pipes of whoever
    // started it included).
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = GetStdHandle(which);
        if (handle && handle != INVALID_HANDLE_VALUE)
            SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    PROCESS_INFORMATION child{};
    if (!CreateProcessW(
            file.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child))
        return -1;
    CloseHandle(child.hThread);
    // A stop asked of this process (its event, as TerminationSignals_windows.cpp
    // names it) is asked of the child: set before the child made its own, the
    // event waits for it there.
    const std::wstring ownStop = L"Local\\station-stop-" + std::to_wstring(GetCurrentProcessId());
    const std::wstring childStop = L"Local\\station-stop-" + std::to_wstring(child.dwProcessId);
    const HANDLE stop = CreateEventW(nullptr, FALSE, FALSE, ownStop.c_str());
    const HANDLE forwarded = CreateEventW(nullptr, FALSE, FALSE, childStop.c_str());
    const HANDLE waited[] = {child.hProcess, stop};
    while (WaitForMultipleObjects(stop ? 2 : 1, waited, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        if (forwarded)
            SetEvent(forwarded);
    }
    DWORD exitCode = DWORD(-1);
    GetExitCodeProcess(child.hProcess, &exitCode);
    for (const HANDLE handle : {child.hProcess, stop, forwarded}) {
        if (handle)
            CloseHandle(handle);
    }
    return int(exitCode);
}

} // namespace otherprogram
