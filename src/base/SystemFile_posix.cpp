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
    return ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

bool replaceWith(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes)
{
    // O_NONBLOCK: opening a FIFO would wait for a writer. The kind and size are
    // taken from the open descriptor, so nothing can swap the file in between.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> bytes;
    struct stat status { };
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= maxBytes) {
        bytes = readAtMost(status.st_size, maxBytes, [fd](char *buffer, qint64 size) -> qint64 {
            ssize_t got;
            do
                got = ::read(fd, buffer, size_t(size));
            while (got < 0 && errno == EINTR);
            return got;
        });
    }
    ::close(fd);
    return bytes;
}

} // namespace systemfile
