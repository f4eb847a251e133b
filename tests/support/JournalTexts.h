#pragma once

#include "station/EventJournal.h"

#include <QDir>
#include <QFile>
#include <QStringList>

// The station's journal in `directory` (the working one when empty), line by line
// without the time stamps.
inline QStringList journalTexts(const QString &directory = QString())
{
    QFile file(QDir(directory.isEmpty() ? QDir::currentPath() : directory)
                   .filePath(QString::fromLatin1(EventJournal::FileName)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        texts << line.section(u' ', 1);
    return texts;
}
