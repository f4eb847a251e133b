#include "ResultsFile.h"

#include "ResultsLines.h"
#include "ResultsLog.h"

#include "base/LocalTimeText.h"
#include "base/OperatorPrompts.h"
#include "base/TextFile.h"
#include "link/StationState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

const QString ResultsFile::SaveFailedMessage =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "  Файл результатов саморазряда не удалось сохранить!"));
const QString ResultsFile::SaveFailedDetail = QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts",
    "Файл: %1\nПричина: %2\n\nС %3 измерения остаются в памяти прибора; станция запишет их, как только файл снова "
    "сохранится. Другой файл для них можно выбрать кнопкой «Файл...» на странице «Управление»."));
const QString ResultsFile::LoadFailedMessage =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "  Не удалось загрузить файл результатов саморазряда!"));
const QString ResultsFile::DialogTitle =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "Выбор файла для сохранения результатов"));
const QString ResultsFile::DialogFilter =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "Текстовые (*.txt)|*.txt"));

QString freeBackupName(const QString &path)
{
    QString candidate = path + QStringLiteral(".bak");
    // exists() follows links and reports a dangling one as absent, so isSymLink() is asked as well
    // before a name counts as free.
    for (int n = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = path + u'.' + QString::number(n) + QStringLiteral(".bak");
    return candidate;
}

ResultsFile::ResultsFile(StationState &state, ResultsLog &log, OperatorPrompts &prompts)
    : m_state(state), m_log(log), m_prompts(prompts)
{
}

// True means the path may now be written. After a failed rename the path stays pending, so the
// next save tries the move again.
bool ResultsFile::keepUnloadedFile(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        m_backupPendingFor.clear();
        return true;
    }
    if (!QFile::rename(path, freeBackupName(path)))
        return false;
    m_backupPendingFor.clear();
    return true;
}

bool ResultsFile::write()
{
    const QString path = m_state.resultsFileName;
    if (path.isEmpty())
        return true;
    QString why;
    const bool written =
        path == m_backupPendingFor && !keepUnloadedFile(path) ? false : textfile::writeBytes(path, encodedLog(), &why);
    if (written) {
        m_saveFailing = false;
        m_failingPath.clear();
        return true;
    }
    if (why.isEmpty())
        why = QCoreApplication::translate(
            "OperatorPrompts", "файл, не прочитанный при запуске, не удалось отложить в копию .bak");
    m_failureReason = why;
    // Once an episode: the instrument offers the measurement again and again, and
    // every try must not raise a box. Another file chosen is a new episode.
    if (m_saveFailing && path == m_failingPath)
        return false;
    m_saveFailing = true;
    m_failingPath = path;
    m_failingSince = QDateTime::currentDateTime();
    m_prompts.showMessage(QCoreApplication::translate("OperatorPrompts", SaveFailedMessage.toUtf8().constData()) +
        QStringLiteral("\n\n") +
        QCoreApplication::translate("OperatorPrompts", SaveFailedDetail.toUtf8().constData())
            .arg(QDir::toNativeSeparators(path), why, longTimeText(m_failingSince.time())));
    return false;
}

bool ResultsFile::saveFailing() const
{
    return m_saveFailing && !m_state.resultsFileName.isEmpty();
}

const QByteArray &ResultsFile::encodedLog()
{
    const QStringList lines = m_log.lines();
    // A changed rewrite count or a shorter log means the kept bytes may no longer match, so
    // encoding starts again from the first line. Otherwise, with 500 lines kept and 501 in the
    // log, one line is encoded.
    if (m_log.rewriteCount() != m_encodedAt || lines.size() < m_encodedLines) {
        m_encoded.clear();
        m_encodedLines = 0;
        m_encodedAt = m_log.rewriteCount();
    }
    textfile::appendEncodedLines(m_encoded, lines, m_encodedLines);
    m_encodedLines = lines.size();
    return m_encoded;
}

void ResultsFile::save()
{
    write();
}

void ResultsFile::load()
{
    const QString path = m_state.resultsFileName;
    if (path.isEmpty())
        return;
    const auto lines = textfile::readLines(path, MaxFileBytes);
    if (!lines) {
        if (QFileInfo::exists(path))
            m_backupPendingFor = path;
        m_prompts.showMessage(LoadFailedMessage);
        return;
    }
    m_backupPendingFor.clear();
    m_log.setLines(*lines);
    encodedLog(); // ready for the first measurement, which must not wait for it
}

void ResultsFile::chooseFile()
{
    const bool relocating = saveFailing();
    const auto choice = m_prompts.chooseSaveFile({DialogTitle, DialogFilter, QStringLiteral("txt"), true, QString()});
    if (relocating) {
        // Keep the failing name on a cancel: without one, the waiting measurements
        // would be acknowledged unkept.
        if (choice.path.isEmpty())
            return;
        m_state.resultsFileName = choice.path;
        if (m_state.resultsFileName == m_backupPendingFor)
            m_backupPendingFor.clear();
        save();
        return;
    }
    m_state.resultsFileName = choice.path;
    if (m_state.resultsFileName.isEmpty())
        return;
    // The operator has just agreed to replace whatever stands under this name.
    if (m_state.resultsFileName == m_backupPendingFor)
        m_backupPendingFor.clear();
    m_log.clear();
    save();
    m_state.newFileChosen = 1;
}

ResultsFile::Outcome ResultsFile::appendMeasurement(long double days, double volts)
{
    if (m_state.resultsFileName.isEmpty())
        return Outcome::NoResultsFile;
    const QString line = measurementLine(days, volts);
    // Saved before a restart, never acknowledged: the instrument offers it again.
    if (m_log.lineCount() > 0 && m_log.lastLine() == line)
        return Outcome::AlreadyLogged;
    m_log.append(line);
    if (write())
        return Outcome::Logged;
    // Only what the file holds may be acknowledged; the instrument keeps the rest.
    const bool encodedWithLine = m_encodedAt == m_log.rewriteCount() && m_encodedLines == m_log.lineCount();
    // Removing the line changes the rewrite count, so the match had to be tested before this. It
    // is false when write() failed before encoding.
    m_log.removeLast();
    if (encodedWithLine) {
        // The instrument offers the line again and again while the disk is full: each
        // try must not encode the whole log anew.
        m_encoded.chop(textfile::toWindows1251(line).size() + 2);
        --m_encodedLines;
        // Taking over the new count keeps the shortened bytes valid for the next encodedLog().
        m_encodedAt = m_log.rewriteCount();
    }
    return Outcome::NotSaved;
}
