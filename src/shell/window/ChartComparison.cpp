#include "ChartComparison.h"

#include "link/OperatorPrompts.h"
#include "link/TextFile.h"
#include "results/ResultsFile.h"
#include "shell/window/SelfDischargeChart.h"

#include <QFileInfo>
#include <QThread>

// Translated where the dialog is shown, as the other dialogs' texts.
const QString ChartComparison::DialogTitle =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "Выбор файлов результатов для сравнения"));

ChartComparison::ChartComparison(SelfDischargeChart &chart, OperatorPrompts &prompts, QObject *parent)
    : QObject(parent), m_chart(chart), m_prompts(prompts)
{
}

ChartComparison::~ChartComparison()
{
    // The reading refers to nothing of ours but the queued answer, which goes with us.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
    }
}

void ChartComparison::chooseFiles()
{
    if (reading())
        return;
    const QStringList paths = m_prompts.chooseOpenFiles({DialogTitle, ResultsFile::DialogFilter});
    if (!paths.isEmpty())
        read(paths);
}

void ChartComparison::read(const QStringList &paths)
{
    if (reading() || paths.isEmpty())
        return;
    const QLocale locale;
    m_worker = QThread::create([this, paths, locale] {
        QList<std::optional<chart::ReferenceCurve>> curves;
        for (const QString &path : paths) {
            const auto lines = textfile::readLines(path, ResultsFile::MaxFileBytes);
            curves.append(lines ? chart::referenceFromLog(*lines, QFileInfo(path).fileName(), locale) : std::nullopt);
        }
        QMetaObject::invokeMethod(
            this, [this, curves] { readFinished(curves); }, Qt::QueuedConnection);
    });
    m_worker->start();
    emit readingChanged(true);
}

void ChartComparison::readFinished(const QList<std::optional<chart::ReferenceCurve>> &curves)
{
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    bool failed = false;
    for (const auto &curve : curves) {
        if (curve)
            m_chart.addReference(*curve);
        else
            failed = true;
    }
    emit readingChanged(false);
    if (failed)
        m_prompts.showMessage(ResultsFile::LoadFailedMessage);
}
