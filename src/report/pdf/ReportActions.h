#pragma once

#include "base/OperatorPrompts.h"

#include <QLocale>
#include <QString>

struct ExportedTest;
class FileWriteError;

// What the buttons "Экспорт..." and "Отчёт PDF..." do: ask where through the operator's
// save dialog, write atomically, and show the station's save message when the write
// fails. The writing itself is plain (csvexport::writeCsv, metadatajson, pdfreport) and
// may run off the window's thread; these helpers run it in place.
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

// The writing alone, for a caller that asks where on its own thread and writes on
// another: plain values in, no dialog, no message. False when nothing was written
// (also when the output would be the results file itself), and `error` says why.
bool writeExport(
    const QString &csvPath, const ExportedTest &record, const QString &resultsPath, FileWriteError *error = nullptr);
bool writeReport(const QString &pdfPath, const ExportedTest &record, const QString &resultsPath, const QLocale &locale,
    qint64 createdUtc, FileWriteError *error = nullptr);

// The station's save message in the window's language, and on its next line why,
// naming the file.
QString failureMessage(const QString &message, const FileWriteError &error);

// "Экспорт...": the CSV where the operator says and the JSON beside it. `resultsPath`
// (the results file the record came from, may be empty) is never written over.
// False when cancelled or failed; a failure has shown its message.
bool exportResults(OperatorPrompts &prompts, const ExportedTest &record, const QString &resultsPath);

// "Отчёт PDF...": the report where the operator says.
bool saveReport(OperatorPrompts &prompts, const ExportedTest &record, const QString &resultsPath,
    const QLocale &locale = QLocale());

} // namespace reportactions
