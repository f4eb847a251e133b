#include "SystemFile.h"

#include "BoundedRead.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace systemfile {

int openForAppend(const QString &path)
{
    return ::open(
        QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0644);
}

bool replaceWith(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

namespace {

textfile::ReadProblem kindProblem(mode_t mode)
{
    using textfile::ReadProblem;
    switch (mode & S_IFMT) {
    case S_IFIFO: return ReadProblem::Fifo;
    case S_IFCHR: return ReadProblem::CharacterDevice;
    case S_IFBLK: return ReadProblem::BlockDevice;
    case S_IFSOCK: return ReadProblem::Socket;
    case S_IFDIR: return ReadProblem::Directory;
    default: return ReadProblem::NotRegular;
    }
}

} // namespace

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, textfile::ReadFailure &failure)
{
    using textfile::ReadProblem;
    // O_NONBLOCK: opening a FIFO would wait for a writer. The kind and size are
    // taken from the open descriptor, so nothing can swap the file in between.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        struct stat status { };
        // A socket cannot be opened at all: say what it is rather than the system's ENXIO.
        if (error != ENOENT && ::stat(native.constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
            failure.problem = kindProblem(status.st_mode);
            return std::nullopt;
        }
        failure.problem = error == ENOENT ? ReadProblem::Missing : ReadProblem::Unreadable;
        failure.detail = qt_error_string(error);
        return std::nullopt;
    }
    std::optional<QByteArray> bytes;
    struct stat status { };
    if (::fstat(fd, &status) != 0) {
        failure.problem = ReadProblem::Unreadable;
        failure.detail = qt_error_string(errno);
    } else if (!S_ISREG(status.st_mode)) {
        failure.problem = kindProblem(status.st_mode);
    } else if (status.st_size > maxBytes) {
        failure.problem = ReadProblem::TooLarge;
    } else {
        bytes = readAtMost(status.st_size, maxBytes, failure, [fd](char *buffer, qint64 size) -> qint64 {
            ssize_t got;
            do
                got = ::read(fd, buffer, size_t(size));
            while (got < 0 && errno == EINTR);
            return got;
        });
        if (!bytes && failure.problem == ReadProblem::Unreadable)
            failure.detail = qt_error_string(errno);
    }
    ::close(fd);
    return bytes;
}

NodeKind nodeKind(const QString &path)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return NodeKind::None;
    switch (status.st_mode & S_IFMT) {
    case S_IFREG: return NodeKind::Regular;
    case S_IFIFO: return NodeKind::Fifo;
    case S_IFCHR: return NodeKind::CharacterDevice;
    case S_IFBLK: return NodeKind::BlockDevice;
    case S_IFSOCK: return NodeKind::Socket;
    case S_IFDIR: return NodeKind::Directory;
    default: return NodeKind::Other;
    }
}

bool syncToDisk(int descriptor)
{
    int synced;
    do
        synced = ::fsync(descriptor);
    while (synced != 0 && errno == EINTR);
    return synced == 0;
}

} // namespace systemfile
