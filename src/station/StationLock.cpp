#include "StationLock.h"

#include "base/OperatorPrompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QTextStream>

namespace {

const char *const HeldText = QT_TRANSLATE_NOOP("OperatorPrompts",
    "  В каталоге %1 уже работает станция (процесс %2, %3 на %4). Вторая станция в том же каталоге не запускается: "
    "обе переписывали бы файл результатов.");
const char *const NotPossibleText = QT_TRANSLATE_NOOP("OperatorPrompts",
    "  Замок станции %1 не создаётся; вторая станция в этом каталоге не будет "
    "замечена.");

} // namespace

StationLock::StationLock(const QString &directory)
    : m_directory(directory), m_lock(std::make_unique<QLockFile>(QDir(directory).filePath(QLatin1String(FileName))))
{
    m_lock->setStaleLockTime(0);
}

StationLock::~StationLock() = default;

StationLock::Outcome StationLock::take()
{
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
    const QString lockPath = QDir::toNativeSeparators(QDir(m_directory).filePath(QLatin1String(FileName)));
    m_text = QString::fromUtf8(NotPossibleText).arg(lockPath);
    m_translated = QCoreApplication::translate("OperatorPrompts", NotPossibleText).arg(lockPath);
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
