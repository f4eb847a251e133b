#include "ResultsReports.h"

#include "PdfReport.h"
#include "ReportActions.h"

#include "base/OperatorPrompts.h"
#include "report/ResultsSource.h"
#include "report/StationTime.h"

#include <QDateTime>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The test as the files show it; plain values in, so it runs on any thread.
ExportedTest recordOf(const ResultsReports::Source &source, const QLocale &locale)
{
    const QString fileName = QFileInfo(source.resultsPath).fileName();
    ExportedTest record = makeExportedTest(resultsSourceFromLog(source.lines, fileName), locale, StationZone::system());
    record.analysis = source.analysis;
    return record;
}

} // namespace

ResultsReports::ResultsReports(OperatorPrompts &prompts, SourceOf source, QObject *parent, const QLocale &locale)
    : QObject(parent), m_prompts(prompts), m_source(std::move(source)), m_locale(locale)
{
    connect(&m_writing, &QFutureWatcher<bool>::finished, this, &ResultsReports::writingDone);
}

void ResultsReports::exportResults()
{
    run(Kind::Export);
}

void ResultsReports::saveReport()
{
    run(Kind::Report);
}

void ResultsReports::run(Kind kind)
{
    if (busy())
        return;
    const QString path =
        m_prompts.chooseSaveFile(kind == Kind::Export ? reportactions::exportDialog() : reportactions::reportDialog())
            .path;
    if (path.isEmpty())
        return;
    // Taken after the dialog: the log as it stands when the operator said where.
    const Source source = m_source();
    const QLocale locale = m_locale;
    const qint64 created = QDateTime::currentMSecsSinceEpoch();
    if (kind == Kind::Report)
        pdfreport::reportFontFamily(); // the report's face registered here, before a worker draws with it
    m_kind = kind;
    m_path = path;
    m_busy = true;
    m_writing.setFuture(QtConcurrent::run([kind, path, source, locale, created] {
        const ExportedTest record = recordOf(source, locale);
        return kind == Kind::Export ? reportactions::writeExport(path, record, source.resultsPath)
                                    : reportactions::writeReport(path, record, source.resultsPath, locale, created);
    }));
    emit busyChanged(true);
}

void ResultsReports::writingDone()
{
    const bool written = m_writing.result();
    m_busy = false;
    emit busyChanged(false);
    emit finished(m_path, written);
    if (!written)
        m_prompts.showMessage(
            m_kind == Kind::Export ? reportactions::ExportFailedMessage : reportactions::ReportFailedMessage);
}
