#pragma once

#include <QString>
#include <QStringList>

// Nodes in a file's place that the station must never write over, made by the test
// itself in its own temporary folder.
namespace filenodes {

enum class Made { Yes, No, NotHere };

// `kind`: "file", "fifo", "device" (a character device node of the test's own, as
// /dev/null: needs root), "socket", "directory", or "link to " one of them (the
// node itself is made beside `path` as `path`.target).
Made make(const QString &kind, const QString &path);
// Why `kind` could not be made here, for QSKIP.
QString notHereReason(const QString &kind);
// "fifo", "device", …: what stands at `path` now, a link followed; "none" when nothing.
QString kindAt(const QString &path);
// The kinds a rewrite must refuse, each also behind a link.
QStringList refusedKinds();
// Lets a reader that waits in open() for a writer of the FIFO go on.
void releaseFifo(const QString &path);

} // namespace filenodes
