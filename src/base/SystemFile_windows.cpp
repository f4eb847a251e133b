#include "SystemFile.h"

#include "BoundedRead.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace systemfile {

namespace {

void setErrnoFromLastError()
{
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    default: errno = EIO; break;
    }
}

std::wstring native(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

int openForAppend(const QString &path)
{
    // FILE_SHARE_DELETE lets the journal's rotation rename the open file; a handle
    // that is not inheritable stays out of the alarm command (O_CLOEXEC elsewhere).
    SECURITY_ATTRIBUTES attributes{sizeof(attributes), nullptr, FALSE};
    const HANDLE handle = CreateFileW(native(path).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &attributes, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
        nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        setErrnoFromLastError();
        return -1;
    }
    const int descriptor = _open_osfhandle(intptr_t(handle), _O_APPEND | _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor < 0)
        CloseHandle(handle);
    return descriptor;
}

bool replaceWith(const QString &from, const QString &to)
{
    if (MoveFileExW(native(from).c_str(), native(to).c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    setErrnoFromLastError();
    return false;
}

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, textfile::ReadFailure &failure)
{
    using textfile::ReadProblem;
    // Every sharing mode: a reader (a report, the lab's view, a poll) never keeps a
    // station from renaming its new results file over this one. Without
    // FILE_FLAG_BACKUP_SEMANTICS a folder does not open; FILE_TYPE_DISK leaves out
    // pipes and devices.
    const HANDLE handle = CreateFileW(native(path).c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        failure.problem = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadProblem::Missing
            : QFileInfo(path).isDir()                                                    ? ReadProblem::Directory
                                                                                         : ReadProblem::Unreadable;
        if (failure.problem == ReadProblem::Unreadable)
            failure.detail = qt_error_string(int(error));
        return std::nullopt;
    }
    std::optional<QByteArray> bytes;
    LARGE_INTEGER size{};
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        failure.problem = ReadProblem::NotRegular;
    } else if (!GetFileSizeEx(handle, &size)) {
        failure.problem = ReadProblem::Unreadable;
    } else if (size.QuadPart > maxBytes) {
        failure.problem = ReadProblem::TooLarge;
    } else {
        bytes = readAtMost(size.QuadPart, maxBytes, failure, [handle](char *buffer, qint64 room) -> qint64 {
            DWORD got = 0;
            const DWORD asked = DWORD(qMin<qint64>(room, qint64(1) << 30));
            return ReadFile(handle, buffer, asked, &got, nullptr) ? qint64(got) : -1;
        });
    }
    CloseHandle(handle);
    return bytes;
}

NodeKind nodeKind(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return NodeKind::None;
    return info.isDir() ? NodeKind::Directory : info.isFile() ? NodeKind::Regular : NodeKind::Other;
}

bool syncToDisk(int)
{
    return true;
}

} // namespace systemfile
