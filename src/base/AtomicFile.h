#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

class QSaveFile;

// Why a file could not be written, naming it: in Russian for the journal and standard
// error, or in the window's language.
class FileWriteError {
public:
    FileWriteError() = default;
    FileWriteError(const QString &path, const char *reason, const QString &detail = QString());

    bool isEmpty() const { return m_reason == nullptr; }
    QString path() const { return m_path; }
    // "«/data/a.csv»: это канал FIFO, а не обычный файл; записывается только обычный файл".
    QString text() const;
    QString translatedText() const;
    // The same without the path, for a message that names the file already.
    QString reason() const;
    // Why in the window's language, without the path: the system's own words where
    // it said any ("No space left on device"), else the station's.
    QString shownReason() const;

private:
    QString m_path;
    const char *m_reason = nullptr; // a source text, %1 for the detail if any
    QString m_detail; // the system's own words
};

// Empty when `path` names a regular file (a link followed to one) or nothing yet;
// otherwise what stands there: a FIFO, a device, a socket, a directory. Never opens it.
std::optional<FileWriteError> notRegularFileError(const QString &path);

// The one way the station writes a whole file: only over a regular file or none (a
// link is followed to the file it names and stays), through a temporary file beside
// it, fsync and a rename, so a crash or a full disk never leaves it cut short; the
// file's permission bits are kept. Every step is checked: a short write, a failed
// fsync or a rename that did not happen is a failure, and the old file stays.
class AtomicFile {
public:
    enum class Fallback {
        None,
        // A writable file in a folder that refuses the temporary file is written in
        // place instead: not atomic, but the only way to save there (the station's
        // own files; never an export).
        InPlaceWhereFolderRefuses,
    };

    explicit AtomicFile(const QString &path, Fallback fallback = Fallback::None);
    // Without commit() nothing is replaced.
    ~AtomicFile();

    bool open();
    bool write(QByteArrayView bytes);
    bool commit();

    const FileWriteError &error() const { return m_error; }

private:
    bool fail(const char *reason, const QString &detail);

    QString m_path;
    Fallback m_fallback;
    std::unique_ptr<QSaveFile> m_file;
    FileWriteError m_error;
};

// The whole file at once through AtomicFile; false and `error` set when it failed.
bool writeFileAtomically(const QString &path, QByteArrayView bytes, FileWriteError *error = nullptr,
    AtomicFile::Fallback fallback = AtomicFile::Fallback::None);
