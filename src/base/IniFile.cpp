#include "IniFile.h"

#include "AtomicFile.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <mutex>

namespace {

// Every change of a Station.ini in this process, one after the other: two writers
// that each read the file and write it back would otherwise lose one another's keys.
std::mutex &updateMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString shownPath(const QString &path)
{
    return QStringLiteral("«%1»").arg(QDir::toNativeSeparators(path));
}

} // namespace

IniFile::IniFile(const QString &path) : m_path(path)
{
    textfile::ReadFailure failure;
    if (const auto bytes = textfile::readBytes(path, MaxBytes, &failure)) {
        m_bytes = *bytes;
        m_exists = true;
    } else if (failure.problem != textfile::ReadProblem::Missing) {
        m_problem = QStringLiteral("%1 не прочитан: %2").arg(shownPath(path), failure.reason());
    }
    m_copyFolder = std::make_unique<QTemporaryDir>();
    const QString copy = m_copyFolder->isValid() ? m_copyFolder->filePath(QStringLiteral("copy.ini")) : QString();
    if (copy.isEmpty() && m_problem.isEmpty() && m_exists)
        m_problem = QStringLiteral("%1 не прочитан: нет места для временной копии (%2)")
                        .arg(shownPath(path), QDir::toNativeSeparators(QDir::tempPath()));
    if (!copy.isEmpty() && !m_bytes.isEmpty()) {
        QFile file(copy);
        if (!file.open(QIODevice::WriteOnly) || file.write(m_bytes) != m_bytes.size() || !file.flush()) {
            m_problem = QStringLiteral("%1 не прочитан: временная копия не записана (%2)")
                            .arg(shownPath(path), file.errorString());
        }
    }
    // A line QSettings cannot parse leaves the rest as it is, as QSettings reads a
    // file of its own: settings().status() tells.
    m_settings = std::make_unique<QSettings>(copy, QSettings::IniFormat);
}

IniFile::~IniFile() = default;

QSettings &IniFile::settings()
{
    return *m_settings;
}

bool IniFile::update(const QString &path, const std::function<void(QSettings &)> &change, QString *error)
{
    const auto failed = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    std::lock_guard lock(updateMutex());
    IniFile file(path);
    if (!file.readable())
        return failed(file.problem() + QStringLiteral("; файл не перезаписывается"));
    if (!file.m_copyFolder->isValid())
        return failed(QStringLiteral("%1 не записан: нет места для временной копии").arg(shownPath(path)));
    QSettings &settings = *file.m_settings;
    change(settings);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return failed(QStringLiteral("%1 не записан: временная копия не записывается").arg(shownPath(path)));
    const QString copy = settings.fileName();
    textfile::ReadFailure failure;
    const auto bytes = textfile::readBytes(copy, MaxBytes, &failure);
    // An untouched missing file leaves no copy and stays missing.
    if (!bytes && failure.problem == textfile::ReadProblem::Missing && !file.m_exists)
        return true;
    if (!bytes)
        return failed(QStringLiteral("%1 не записан: временная копия %2").arg(shownPath(path), failure.reason()));
    if (file.m_exists && *bytes == file.m_bytes)
        return true; // nothing changed: the file stays as it is
    FileWriteError written;
    if (!textfile::writeBytes(path, *bytes, &written))
        return failed(written.text());
    return true;
}
