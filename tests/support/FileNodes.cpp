#include "FileNodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace filenodes {

Made make(const QString &kind, const QString &path)
{
#ifdef Q_OS_UNIX
    const bool linked = kind.startsWith(QLatin1String("link to "));
    const QString what = linked ? kind.mid(8) : kind;
    const QString target = linked ? path + QStringLiteral(".target") : path;
    const QByteArray native = QFile::encodeName(target);
    bool made = false;
    if (what == QLatin1String("file")) {
        QFile file(target);
        made = file.open(QIODevice::WriteOnly) && file.write("line\r\n") == 6;
    } else if (what == QLatin1String("fifo")) {
        made = ::mkfifo(native.constData(), 0600) == 0;
    } else if (what == QLatin1String("directory")) {
        made = QDir().mkdir(target);
    } else if (what == QLatin1String("device")) {
        if (::mknod(native.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            return Made::NotHere;
        made = true;
    } else if (what == QLatin1String("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || std::size_t(native.size()) >= sizeof address.sun_path)
            return Made::NotHere;
        std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
        made = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd); // the node stays
    }
    return made && (!linked || QFile::link(target, path)) ? Made::Yes : Made::No;
#else
    Q_UNUSED(path);
    return kind == QLatin1String("file") ? Made::Yes : Made::NotHere;
#endif
}

QString notHereReason(const QString &kind)
{
    if (kind.contains(QLatin1String("device")))
        return QStringLiteral("making a device node needs root");
    return QStringLiteral("this kind of node cannot be made here (%1)").arg(kind);
}

QString kindAt(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QStringLiteral("none");
    switch (status.st_mode & S_IFMT) {
    case S_IFREG: return QStringLiteral("file");
    case S_IFIFO: return QStringLiteral("fifo");
    case S_IFCHR: return QStringLiteral("device");
    case S_IFSOCK: return QStringLiteral("socket");
    case S_IFDIR: return QStringLiteral("directory");
    default: return QStringLiteral("other");
    }
#else
    const QFileInfo info(path);
    return !info.exists() ? QStringLiteral("none")
        : info.isDir()    ? QStringLiteral("directory")
                          : QStringLiteral("file");
#endif
}

QStringList refusedKinds()
{
    return {QStringLiteral("fifo"), QStringLiteral("device"), QStringLiteral("socket"), QStringLiteral("directory"),
        QStringLiteral("link to fifo"), QStringLiteral("link to device")};
}

void releaseFifo(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
#else
    Q_UNUSED(path);
#endif
}

} // namespace filenodes
