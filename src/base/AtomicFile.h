#pragma once

#include <QByteArray>
#include <QString>

// Writes the whole file through a temporary file and a rename: a failed write (no
// permission, a full disk) leaves no partial file and an earlier file as it was.
bool writeFileAtomically(const QString &path, const QByteArray &bytes);
