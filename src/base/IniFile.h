#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QSettings;
class QTemporaryDir;

// Station.ini: QSettings' INI format, but read with the bounded, regular-file-only
// read of the station's other files and written through AtomicFile, never by
// QSettings over whatever the path names. QSettings parses a private copy, so
// neither a FIFO, a device nor a gigabyte in the file's place, nor a stale lock
// file beside it, can hold anyone up.
class IniFile {
public:
    // Far above any real preferences file, as Settings.bin's limit.
    static constexpr qint64 MaxBytes = qint64(1) << 20;

    // Reads the file now.
    explicit IniFile(const QString &path);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    // The file's values; none when it is missing or could not be read. Changes made
    // here stay in the copy: update() writes the file.
    QSettings &settings();
    // The file as read, for what QSettings does not tell (a comment cutting a value).
    const QByteArray &bytes() const { return m_bytes; }

    bool exists() const { return m_exists; }
    // Read, or missing: only such a file is ever written.
    bool readable() const { return m_problem.isEmpty(); }
    // Why it could not be read, naming it (Russian); empty when read or missing.
    QString problem() const { return m_problem; }

    // A change of the file, one at a time in the whole process: the file is read
    // again, `change` applied to its values, and the whole text written through
    // AtomicFile. Nothing is written over a file that could not be read. False, and
    // `error` (naming the file, Russian) says why, when nothing was written.
    static bool update(const QString &path, const std::function<void(QSettings &)> &change, QString *error = nullptr);

private:
    QString m_path;
    QByteArray m_bytes;
    bool m_exists = false;
    QString m_problem;
    std::unique_ptr<QTemporaryDir> m_copyFolder;
    std::unique_ptr<QSettings> m_settings;
};
