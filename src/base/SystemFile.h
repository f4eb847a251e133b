#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The few calls on files where the platforms differ: for code that works on a
// descriptor of its own (the journal), and the read of a file that must be a file. One implementation per platform:
// SystemFile_posix.cpp, SystemFile_windows.cpp.
namespace textfile {
struct ReadFailure;
}

namespace systemfile {

// Opens `path` for appending, created if missing (rw-r--r--), never waiting (a FIFO
// there has no reader to wait for) and never handed to a program the station starts. On Windows the file may be renamed
// while it is open, as on POSIX. Returns a C runtime descriptor, or -1 with errno set.
int openForAppend(const QString &path);

// Renames `from` to `to`, replacing a file already there (POSIX rename; Windows
// refuses that unless asked). Returns false with errno set.
bool replaceWith(const QString &from, const QString &to);

// The whole of `path` if it is a regular file of at most maxBytes; nullopt for
// anything else (a FIFO, a device, a folder, a larger file) or when it cannot be
// read, and `failure` says which. Never waits for a writer.
std::optional<QByteArray> readRegularFile(const QString &path, qint64 maxBytes, textfile::ReadFailure &failure);

enum class NodeKind { None, Regular, Fifo, CharacterDevice, BlockDevice, Socket, Directory, Other };

// What stands at `path`, a link followed; None when nothing does (or nothing can be seen).
NodeKind nodeKind(const QString &path);

// Asks that the descriptor's file be on the disk before it is renamed in; false with
// errno set when the system says it is not (a full disk told only now). Windows' own
// flush at the replace stands for it there.
bool syncToDisk(int descriptor);

} // namespace systemfile
