#include "StationLock.h"

#include "base/AtomicFile.h"
#include "base/OperatorPrompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QTextStream>

namespace {

const char *const HeldText = QT_TRANSLATE_NOOP("OperatorPrompts",
    "  В каталоге %1 уже работает станция (процесс %2, %3 на %4). Вторая станция в том же каталоге не запускается: "
    "обе переписывали бы файл результатов.");
const char *const NotPossibleText = QT_TRANSLATE_NOOP("OperatorPrompts",
    "  Замок станции %1 не создаётся; вторая станция в этом каталоге не будет "
    "замечена.");
const char *const NotALockText = QT_TRANSLATE_NOOP(
    "OperatorPrompts", "  Станция не запускается: на месте её замка %1. Уберите его из каталога станции.");
const char *const TooLargeText = QT_TRANSLATE_NOOP("OperatorPrompts", "«%1»: больше %2 байт, это не замок станции");

// A lock file QLockFile wrote is a line or three; one far larger is none of its making.
constexpr qint64 MostLockBytes = 64 * 1024;

} // namespace

StationLock::StationLock(const QString &directory)
    : m_directory(directory), m_lock(std::make_unique<QLockFile>(QDir(directory).filePath(QLatin1String(FileName))))
{
    m_lock->setStaleLockTime(0);
}

StationLock::~StationLock() = default;

StationLock::Outcome StationLock::take()
{
    // QLockFile reads a lock it finds to tell whether its station still lives: a FIFO
    // there would hold the start in open() for good, a device feed it without end.
    const QString lockPath = QDir(m_directory).filePath(QLatin1String(FileName));
    if (const auto notRegular = notRegularFileError(lockPath)) {
        m_text = QString::fromUtf8(NotALockText).arg(notRegular->text());
        m_translated = QCoreApplication::translate("OperatorPrompts", NotALockText).arg(notRegular->translatedText());
        return Outcome::NotALock;
    }
    if (const QFileInfo found(lockPath); found.isFile() && found.size() > MostLockBytes) {
        const QString shown = QDir::toNativeSeparators(lockPath);
        m_text = QString::fromUtf8(NotALockText).arg(QString::fromUtf8(TooLargeText).arg(shown).arg(MostLockBytes));
        m_translated =
            QCoreApplication::translate("OperatorPrompts", NotALockText)
                .arg(QCoreApplication::translate("OperatorPrompts", TooLargeText).arg(shown).arg(MostLockBytes));
        return Outcome::NotALock;
    }
    if (m_lock->tryLock(0))
        return Outcome::Taken;
    const QString shownDirectory = QDir::toNativeSeparators(m_directory);
    if (m_lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString program;
        m_lock->getLockInfo(&pid, &host, &program);
        const auto fill = [&](QString text) { return text.arg(shownDirectory, QString::number(pid), program, host); };
        m_text = fill(QString::fromUtf8(HeldText));
        m_translated = fill(QCoreApplication::translate("OperatorPrompts", HeldText));
        return Outcome::HeldByAnother;
    }
    const QString shownLock = QDir::toNativeSeparators(lockPath);
    m_text = QString::fromUtf8(NotPossibleText).arg(shownLock);
    m_translated = QCoreApplication::translate("OperatorPrompts", NotPossibleText).arg(shownLock);
    return Outcome::NotPossible;
}

std::optional<int> StationLock::takeForStart(QTextStream &err, OperatorPrompts *prompts)
{
    const Outcome outcome = take();
    if (outcome == Outcome::Taken)
        return std::nullopt;
    err << m_text.trimmed() << Qt::endl;
    if (outcome == Outcome::NotPossible)
        return std::nullopt;
    if (prompts)
        prompts->showError(m_translated);
    return 1;
}
