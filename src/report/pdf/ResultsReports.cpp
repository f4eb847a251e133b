#include "ResultsReports.h"

#include "PdfReport.h"
#include "ReportActions.h"

#include "base/OperatorPrompts.h"
#include "report/ResultsSource.h"
#include "report/StationTime.h"

#include <QCoreApplication>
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
    const QString name = reportactions::suggestedFileName(m_source().lines,
        kind == Kind::Export ? QStringLiteral("csv") : QStringLiteral("pdf"), QDate::currentDate(), m_locale);
    const OperatorPrompts::SaveChoice choice = m_prompts.chooseSaveFile(
        kind == Kind::Export ? reportactions::exportDialog(name, m_locale) : reportactions::reportDialog(name));
    const QString path = choice.path;
    if (path.isEmpty())
        return;
    const csvexport::CsvLayout layout = reportactions::exportLayout(choice.filterIndex, m_locale);
    // Taken after the dialog: the log as it stands when the operator said where.
    const Source source = m_source();
    const QLocale locale = m_locale;
    const qint64 created = QDateTime::currentMSecsSinceEpoch();
    if (kind == Kind::Report)
        pdfreport::reportFontFamily(); // the report's face registered here, before a worker draws with it
    m_kind = kind;
    m_path = path;
    m_busy = true;
    m_writing.setFuture(QtConcurrent::run([kind, path, source, locale, created, layout] {
        const ExportedTest record = recordOf(source, locale);
        return kind == Kind::Export ? reportactions::writeExport(path, record, source.resultsPath, layout)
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
    if (!written) {
        m_prompts.showMessage(
            m_kind == Kind::Export ? reportactions::ExportFailedMessage : reportactions::ReportFailedMessage);
        return;
    }
    const QString name = QFileInfo(m_path).fileName();
    emit confirmed(m_kind == Kind::Export
            ? QCoreApplication::translate("ResultsReports", "Экспорт записан: %1 и %2")
                  .arg(name, QFileInfo(reportactions::metadataPathFor(m_path)).fileName())
            : QCoreApplication::translate("ResultsReports", "Отчёт записан: %1").arg(name));
}
