#include "ResultsFile.h"

#include "ResultsLines.h"
#include "ResultsLog.h"

#include "link/OperatorPrompts.h"
#include "link/StationState.h"
#include "link/TextFile.h"

#include <QFile>
#include <QFileInfo>

const QString ResultsFile::SaveFailedMessage = QStringLiteral("  Файл результатов саморазряда не удалось сохранить!");
const QString ResultsFile::LoadFailedMessage = QStringLiteral("  Не удалось загрузить файл результатов саморазряда!");
const QString ResultsFile::DialogTitle = QStringLiteral("Выбор файла для сохранения результатов");
const QString ResultsFile::DialogFilter = QStringLiteral("Текстовые (*.txt)|*.txt");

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

void ResultsFile::SaveResultsFile()
{
    const QString path = m_state.ResultsFileName;
    if (path.isEmpty())
        return;
    if (path == m_backupPendingFor && !keepUnloadedFile(path)) {
        m_prompts.showMessage(SaveFailedMessage);
        return;
    }
    if (!textfile::writeLines(path, m_log.lines()))
        m_prompts.showMessage(SaveFailedMessage);
}

void ResultsFile::LoadResultsFile()
{
    const QString path = m_state.ResultsFileName;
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
}

void ResultsFile::ButtonSelfRezFileClick()
{
    const auto choice = m_prompts.chooseSaveFile({DialogTitle, DialogFilter, QStringLiteral("txt"), true});
    m_state.ResultsFileName = choice.path;
    if (m_state.ResultsFileName.isEmpty())
        return;
    // The operator has just agreed to replace whatever stands under this name.
    if (m_state.ResultsFileName == m_backupPendingFor)
        m_backupPendingFor.clear();
    m_log.clear();
    SaveResultsFile();
    m_state.NewFileChosen = 1;
}

void ResultsFile::appendMeasurement(long double days, double volts)
{
    if (!m_state.ResultsFileName.isEmpty())
        m_log.append(measurementLine(days, volts));
    SaveResultsFile();
}
