#include "ChartComparison.h"

#include "SelfDischargeChart.h"
#include "base/OperatorPrompts.h"
#include "base/TextFile.h"
#include "results/ResultsFile.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

// Translated where the dialog is shown, as the other dialogs' texts.
const QString ChartComparison::DialogTitle =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "Выбор файлов результатов для сравнения"));

ChartComparison::ChartComparison(SelfDischargeChart &chart, OperatorPrompts &prompts, QObject *parent)
    : QObject(parent), m_chart(chart), m_prompts(prompts)
{
    connect(&m_worker, &QFutureWatcher<Curves>::finished, this, &ChartComparison::readFinished);
}

ChartComparison::~ChartComparison()
{
    m_worker.waitForFinished();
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
    m_reading = true;
    m_worker.setFuture(QtConcurrent::run([paths, locale] {
        Curves curves;
        for (const QString &path : paths) {
            // Only a regular file within the results file's cap is read; the curve keeps
            // what the chart can draw, not the whole file.
            const auto lines = textfile::readLines(path, ResultsFile::MaxFileBytes);
            std::optional<chart::ReferenceCurve> curve =
                lines ? chart::referenceFromLog(*lines, QFileInfo(path).fileName(), locale) : std::nullopt;
            curves.append(curve ? std::optional(chart::thinnedForChart(std::move(*curve))) : std::nullopt);
        }
        return curves;
    }));
    emit readingChanged(true);
}

void ChartComparison::readFinished()
{
    m_reading = false;
    const Curves curves = m_worker.result();
    QList<chart::ReferenceCurve> read;
    for (const auto &curve : curves) {
        if (curve)
            read.append(*curve);
    }
    const bool failed = read.size() < curves.size();
    m_chart.addReferences(read);
    emit readingChanged(false);
    if (failed)
        m_prompts.showMessage(ResultsFile::LoadFailedMessage);
}
