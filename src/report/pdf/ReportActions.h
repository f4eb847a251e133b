#pragma once

#include "base/OperatorPrompts.h"

#include <QLocale>
#include <QString>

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

// The save dialogs of the two buttons, alike wherever they are asked.
OperatorPrompts::SaveDialog exportDialog();
OperatorPrompts::SaveDialog reportDialog();

// The JSON beside a CSV: the same name with ".json" in place of its suffix.
QString metadataPathFor(const QString &csvPath);

// The writing alone: no dialog, no message. False when nothing was written (also when
// the output would be the results file itself, which `resultsPath` names; may be empty).
bool writeExport(const QString &csvPath, const ExportedTest &record, const QString &resultsPath);
bool writeReport(const QString &pdfPath, const ExportedTest &record, const QString &resultsPath, const QLocale &locale,
    qint64 createdUtc);

} // namespace reportactions
