#include "ShellScripts.h"

#include <QDir>
#include <QFile>

QString shellScriptsUnavailableReason()
{
    return QStringLiteral("the test's commands are POSIX shell scripts, and Windows has no /bin/sh");
}

QString writeBackgroundScript(
    const QString &directory, const QString &baseName, const QStringList &background, const QStringList &foreground)
{
    const QString path = QDir(directory).filePath(baseName + QStringLiteral(".cmd"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    const auto native = [](QStringList command) {
        command.front() = QDir::toNativeSeparators(command.front());
        return command.join(u' ');
    };
    file.write(("@echo off\r\nstart /b " + native(background) + "\r\n" + native(foreground) + "\r\n").toUtf8());
    return path;
}
