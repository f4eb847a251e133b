#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class FileWriteError;

// The station's text files (settings, results) are Windows-1251 with CR LF; the
// station works in QString and converts only here, at the file boundary.
namespace textfile {

// Every byte decodes to one character and encodes back to itself, so a file
// rewritten unchanged keeps every byte. A character that Windows-1251 cannot
// hold becomes "?" (one for a character outside the basic plane).
QByteArray toWindows1251(const QString &text);
QString fromWindows1251(const QByteArray &bytes);

// A line ends at CR LF, a lone CR or a lone LF; a final line end adds no empty line.
QStringList splitLines(const QString &text);
// Every line, the last one included, followed by CR LF.
QString joinLines(const QStringList &lines);

QByteArray encodeLines(const QStringList &lines);
// Appends the encoded lines from index `from` on to `bytes`.
void appendEncodedLines(QByteArray &bytes, const QStringList &lines, qsizetype from = 0);
QStringList decodeLines(const QByteArray &bytes);

// The bound for a reader that names none: as large as the largest file the
// station reads (a results file).
inline constexpr qint64 DefaultMaxBytes = qint64(256) << 20;

enum class ReadProblem {
    None,
    Missing,
    Fifo,
    CharacterDevice,
    BlockDevice,
    Socket,
    Directory,
    NotRegular, // some other kind of node
    TooLarge,
    Unreadable, // no permission, an error while reading
};

struct ReadFailure {
    ReadProblem problem = ReadProblem::None;
    QString detail; // the system's words, where it said any
    qint64 maxBytes = 0;
    // "это канал FIFO, а не обычный файл; читается только обычный файл", Russian.
    QString reason() const;
};

// Empty when the file cannot be opened or read, and `failure` says why. Only a
// regular file is read (a link is followed to the file it names); a directory, a
// FIFO, a device or a socket is an open failure, and so is a file of more than
// maxBytes, refused before a byte is read. Opening never waits, so a FIFO in the
// file's place cannot hang the caller. On Windows neither reader keeps a writer from
// replacing the file while it reads.
std::optional<QByteArray> readBytes(
    const QString &path, qint64 maxBytes = DefaultMaxBytes, ReadFailure *failure = nullptr);
std::optional<QStringList> readLines(
    const QString &path, qint64 maxBytes = DefaultMaxBytes, ReadFailure *failure = nullptr);

// Replaces the file through AtomicFile: a temporary file and a rename, so a crash
// or a full disk never leaves it truncated. False when anything fails (and `error`
// says why); the old file stays. Only a regular file (or none) is replaced; a link
// is followed to its file, and the file's permission bits are kept. Where the
// folder refuses the temporary file but the file may be written, it is written in
// place instead: not atomic, but the only way to save there.
bool writeLines(const QString &path, const QStringList &lines, FileWriteError *error = nullptr);
// The same for bytes already encoded.
bool writeBytes(const QString &path, const QByteArray &bytes, FileWriteError *error = nullptr);

} // namespace textfile
