#pragma once

#include "base/OperatorPrompts.h"

#include "report/CsvExport.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>

struct ExportedTest;

// The pieces of the buttons "Экспорт..." and "Отчёт PDF..." (ResultsReports runs them):
// their dialogs and messages, and the writing itself, plain values in, so that it may
// run off the window's thread.
namespace reportactions {

extern const QString ExportDialogTitle; // "Экспорт результатов"
extern const QString ExportDialogFilter; // "CSV (*.csv)|*.csv"
extern const QString ExportFailedMessage; // "  Файл экспорта результатов не удалось сохранить!"
extern const QString ReportDialogTitle; // "Сохранение отчёта об испытании"
extern const QString ReportDialogFilter; // "PDF (*.pdf)|*.pdf"
extern const QString ReportFailedMessage; // "  Файл отчёта об испытании не удалось сохранить!"

// The save dialogs of the two buttons, alike wherever they are asked, offering
// `fileName`. The export's second entry, where the locale writes a decimal comma, is
// the operator's own CSV (";" and ","); the first, the default, reads everywhere.
OperatorPrompts::SaveDialog exportDialog(const QString &fileName = QString(), const QLocale &locale = QLocale());
OperatorPrompts::SaveDialog reportDialog(const QString &fileName = QString());
// The layout the export dialog's entry `filterIndex` stands for.
csvexport::CsvLayout exportLayout(int filterIndex, const QLocale &locale = QLocale());

// A name for the files of the log `lines`: the Object and the test's start date
// (today's where the header has none), "АКБ-3_2026-11-30.csv"; characters no file
// name may hold become "_".
QString suggestedFileName(const QStringList &lines, const QString &suffix, const QDate &today = QDate::currentDate(),
    const QLocale &locale = QLocale());

// The JSON beside a CSV: the same name with ".json" in place of its suffix.
QString metadataPathFor(const QString &csvPath);

// The writing alone: no dialog, no message. False when nothing was written (also when
// the output would be the results file itself, which `resultsPath` names; may be empty).
bool writeExport(const QString &csvPath, const ExportedTest &record, const QString &resultsPath,
    const csvexport::CsvLayout &layout = {});
bool writeReport(const QString &pdfPath, const ExportedTest &record, const QString &resultsPath, const QLocale &locale,
    qint64 createdUtc);

} // namespace reportactions
