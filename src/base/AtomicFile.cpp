#include "AtomicFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "SystemFile.h"

#include <cerrno>

namespace {

const char *const NotRegularFifo =
    QT_TRANSLATE_NOOP("AtomicFile", "это канал FIFO, а не обычный файл; записывается только обычный файл");
const char *const NotRegularCharacterDevice =
    QT_TRANSLATE_NOOP("AtomicFile", "это символьное устройство, а не обычный файл; записывается только обычный файл");
const char *const NotRegularBlockDevice =
    QT_TRANSLATE_NOOP("AtomicFile", "это блочное устройство, а не обычный файл; записывается только обычный файл");
const char *const NotRegularSocket =
    QT_TRANSLATE_NOOP("AtomicFile", "это сокет, а не обычный файл; записывается только обычный файл");
const char *const NotRegularDirectory =
    QT_TRANSLATE_NOOP("AtomicFile", "это каталог, а не обычный файл; записывается только обычный файл");
const char *const NotRegularOther =
    QT_TRANSLATE_NOOP("AtomicFile", "это не обычный файл; записывается только обычный файл");
const char *const OpenFailed = QT_TRANSLATE_NOOP("AtomicFile", "файл не создаётся: %1");
const char *const WriteFailed = QT_TRANSLATE_NOOP("AtomicFile", "записан не полностью: %1");
const char *const SyncFailed = QT_TRANSLATE_NOOP("AtomicFile", "не сбрасывается на диск: %1");
const char *const ReplaceFailed = QT_TRANSLATE_NOOP("AtomicFile", "не заменяется новым: %1");

QString shownPath(const QString &path)
{
    return QStringLiteral("«%1»").arg(QDir::toNativeSeparators(path));
}

} // namespace

FileWriteError::FileWriteError(const QString &path, const char *reason, const QString &detail)
    : m_path(path), m_reason(reason), m_detail(detail)
{
}

QString FileWriteError::reason() const
{
    if (!m_reason)
        return {};
    const QString text = QString::fromUtf8(m_reason);
    return text.contains(QLatin1String("%1")) ? text.arg(m_detail) : text;
}

QString FileWriteError::shownReason() const
{
    if (!m_reason)
        return {};
    if (!m_detail.isEmpty())
        return m_detail;
    return QCoreApplication::translate("AtomicFile", m_reason);
}

QString FileWriteError::text() const
{
    return m_reason ? shownPath(m_path) + QStringLiteral(": ") + reason() : QString();
}

QString FileWriteError::translatedText() const
{
    if (!m_reason)
        return {};
    QString text = QCoreApplication::translate("AtomicFile", m_reason);
    if (text.contains(QLatin1String("%1")))
        text = text.arg(m_detail);
    return shownPath(m_path) + QStringLiteral(": ") + text;
}

std::optional<FileWriteError> notRegularFileError(const QString &path)
{
    using systemfile::NodeKind;
    const char *reason = nullptr;
    switch (systemfile::nodeKind(path)) {
    case NodeKind::None: return std::nullopt; // nothing there yet (or nothing to see): the write says why
    case NodeKind::Regular: return std::nullopt;
    case NodeKind::Fifo: reason = NotRegularFifo; break;
    case NodeKind::CharacterDevice: reason = NotRegularCharacterDevice; break;
    case NodeKind::BlockDevice: reason = NotRegularBlockDevice; break;
    case NodeKind::Socket: reason = NotRegularSocket; break;
    case NodeKind::Directory: reason = NotRegularDirectory; break;
    case NodeKind::Other: reason = NotRegularOther; break;
    }
    return FileWriteError(path, reason);
}

AtomicFile::AtomicFile(const QString &path, Fallback fallback) : m_path(path), m_fallback(fallback) { }

AtomicFile::~AtomicFile()
{
    if (m_file && m_file->isOpen())
        m_file->cancelWriting();
}

bool AtomicFile::fail(const char *reason, const QString &detail)
{
    m_error = FileWriteError(m_path, reason, detail);
    if (m_file && m_file->isOpen())
        m_file->cancelWriting();
    return false;
}

bool AtomicFile::open()
{
    // Renaming over a FIFO or a device node would keep nobody's data, and writing
    // in place into one would feed it.
    if (const auto notRegular = notRegularFileError(m_path)) {
        m_error = *notRegular;
        return false;
    }
    const QFileInfo existing(m_path);
    m_file = std::make_unique<QSaveFile>(m_path);
    m_file->setDirectWriteFallback(m_fallback == Fallback::InPlaceWhereFolderRefuses);
    // Unbuffered: each write reaches the file system at once, so a short write or a
    // full disk shows in that write's answer, not in a later flush nobody checks.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(OpenFailed, m_file->errorString());
    if (existing.exists()) {
        // QSaveFile copies the permissions as this user sees them, so a read-only
        // file that root rewrites would become writable: copy the file's own bits.
        constexpr QFileDevice::Permissions OwnBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
            QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        m_file->setPermissions(existing.permissions() & OwnBits);
    }
    return true;
}

bool AtomicFile::write(QByteArrayView bytes)
{
    if (!m_file || !m_file->isOpen())
        return false;
    const char *data = bytes.data();
    qint64 left = bytes.size();
    // A short write is no error by itself; the next one says why the rest did not fit.
    while (left > 0) {
        const qint64 done = m_file->write(data, left);
        if (done <= 0)
            return fail(WriteFailed, m_file->errorString());
        data += done;
        left -= done;
    }
    return true;
}

bool AtomicFile::commit()
{
    if (!m_file || !m_file->isOpen())
        return false;
    // QSaveFile syncs too but ignores the answer; a file system that tells of a full
    // disk only here (delayed allocation, a network file system) must not be renamed in.
    if (!systemfile::syncToDisk(m_file->handle()))
        return fail(SyncFailed, qt_error_string(errno));
    if (!m_file->commit()) {
        m_error = FileWriteError(m_path, ReplaceFailed, m_file->errorString());
        return false;
    }
    return true;
}

bool writeFileAtomically(
    const QString &path, QByteArrayView bytes, FileWriteError *error, AtomicFile::Fallback fallback)
{
    AtomicFile file(path, fallback);
    const bool written = file.open() && file.write(bytes) && file.commit();
    if (!written && error)
        *error = file.error();
    return written;
}
