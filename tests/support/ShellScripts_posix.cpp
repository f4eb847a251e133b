#include "ShellScripts.h"

#include <QDir>
#include <QFile>

QString shellScriptsUnavailableReason()
{
    return QString();
}

QString writeBackgroundScript(
    const QString &directory, const QString &baseName, const QStringList &background, const QStringList &foreground)
{
    const QString path = QDir(directory).filePath(baseName + QStringLiteral(".sh"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(("#!/bin/sh\n" + background.join(u' ') + " &\n" + foreground.join(u' ') + "\n").toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
