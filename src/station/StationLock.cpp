#include "StationLock.h"

#include "base/AtomicFile.h"
#include "base/OperatorPrompts.h"

#include <QCoreApplication>
#include <QDateTime>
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
const char *const DanglingText =
    QT_TRANSLATE_NOOP("OperatorPrompts", "«%1»: это ссылка на то, чего нет, а не замок станции");

// A lock file QLockFile wrote is a line or three; one far larger is none of its making.
constexpr qint64 MostLockBytes = 64 * 1024;
// A lock that names no process and is older than this is no station's.
constexpr qint64 UnnamedLockSeconds = 5;

} // namespace

StationLock::StationLock(const QString &directory)
    : m_directory(directory), m_lock(std::make_unique<QLockFile>(QDir(directory).filePath(QLatin1String(FileName))))
{
    m_lock->setStaleLockTime(0);
}

StationLock::~StationLock() = default;

StationLock::Outcome StationLock::take()
{
    const QString lockPath = QDir(m_directory).filePath(QLatin1String(FileName));
    const QString shownLock = QDir::toNativeSeparators(lockPath);
    const auto notALock = [this](const QString &what, const QString &translatedWhat) {
        m_text = QString::fromUtf8(NotALockText).arg(what);
        m_translated = QCoreApplication::translate("OperatorPrompts", NotALockText).arg(translatedWhat);
        return Outcome::NotALock;
    };
    // QLockFile reads a lock it finds to tell whether its station still lives: a FIFO
    // there would hold the start in open() for good, a device feed it without end.
    if (const auto notRegular = notRegularFileError(lockPath))
        return notALock(notRegular->text(), notRegular->translatedText());
    const QFileInfo found(lockPath);
    if (found.isSymLink() && !found.exists()) {
        return notALock(QString::fromUtf8(DanglingText).arg(shownLock),
            QCoreApplication::translate("OperatorPrompts", DanglingText).arg(shownLock));
    }
    if (found.isFile() && found.size() > MostLockBytes) {
        return notALock(QString::fromUtf8(TooLargeText).arg(shownLock).arg(MostLockBytes),
            QCoreApplication::translate("OperatorPrompts", TooLargeText).arg(shownLock).arg(MostLockBytes));
    }
    if (m_lock->tryLock(0))
        return Outcome::Taken;
    const QString shownDirectory = QDir::toNativeSeparators(m_directory);
    if (m_lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString program;
        if (!m_lock->getLockInfo(&pid, &host, &program)) {
            // A lock that names no process: its station was killed between making it
            // and writing it (or a full disk cut it). QLockFile never takes it over (it
            // goes stale by age only, and ours never does); once it has stood a moment,
            // it is nobody's.
            const QDateTime modified = QFileInfo(lockPath).lastModified();
            if (modified.isValid() && qAbs(modified.secsTo(QDateTime::currentDateTime())) >= UnnamedLockSeconds &&
                m_lock->removeStaleLockFile() && m_lock->tryLock(0))
                return Outcome::Taken;
        }
        const auto fill = [&](QString text) { return text.arg(shownDirectory, QString::number(pid), program, host); };
        m_text = fill(QString::fromUtf8(HeldText));
        m_translated = fill(QCoreApplication::translate("OperatorPrompts", HeldText));
        return Outcome::HeldByAnother;
    }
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
