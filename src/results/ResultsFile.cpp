#include "ResultsFile.h"

#include "ResultsLines.h"
#include "ResultsLog.h"

#include "base/OperatorPrompts.h"
#include "base/TextFile.h"
#include "link/StationState.h"

#include <QFile>
#include <QFileInfo>

const QString ResultsFile::SaveFailedMessage =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "  Файл результатов саморазряда не удалось сохранить!"));
const QString ResultsFile::LoadFailedMessage =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "  Не удалось загрузить файл результатов саморазряда!"));
const QString ResultsFile::DialogTitle =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "Выбор файла для сохранения результатов"));
const QString ResultsFile::DialogFilter =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "Текстовые (*.txt)|*.txt"));

QString freeBackupName(const QString &path)
{
    QString candidate = path + QStringLiteral(".bak");
    for (int n = 1; QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink(); ++n)
        candidate = path + u'.' + QString::number(n) + QStringLiteral(".bak");
    return candidate;
}

ResultsFile::ResultsFile(StationState &state, ResultsLog &log, OperatorPrompts &prompts)
    : m_state(state), m_log(log), m_prompts(prompts)
{
}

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
    m_saveFailing =
        (path == m_backupPendingFor && !keepUnloadedFile(path)) || !textfile::writeBytes(path, encodedLog());
    if (m_saveFailing)
        m_prompts.showMessage(SaveFailedMessage);
    return !m_saveFailing;
}

const QByteArray &ResultsFile::encodedLog()
{
    const QStringList lines = m_log.lines();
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
    const auto choice = m_prompts.chooseSaveFile({DialogTitle, DialogFilter, QStringLiteral("txt"), true});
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
    m_log.removeLast();
    if (encodedWithLine) {
        // The instrument offers the line again and again while the disk is full: each
        // try must not encode the whole log anew.
        m_encoded.chop(textfile::toWindows1251(line).size() + 2);
        --m_encodedLines;
        m_encodedAt = m_log.rewriteCount();
    }
    return Outcome::NotSaved;
}
