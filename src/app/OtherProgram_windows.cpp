#include "OtherProgram.h"

#include <QDir>

#include <process.h>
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
    // _wspawnv hands each argument to the child's command line as it is: quote them.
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
    // The headless station ends with this process, as it would have replaced it: both
    // in a job that ends what is in it when its last handle, this process's, closes.
    if (const HANDLE job = CreateJobObjectW(nullptr, nullptr)) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
            !AssignProcessToJobObject(job, GetCurrentProcess()))
            CloseHandle(job);
    }
    std::vector<const wchar_t *> pointers;
    for (const std::wstring &argument : quoted)
        pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    const intptr_t exitCode = _wspawnv(_P_WAIT, file.c_str(), pointers.data());
    return exitCode < 0 ? -1 : int(exitCode);
}

} // namespace otherprogram
