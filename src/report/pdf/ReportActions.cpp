#include "ReportActions.h"

#include "PdfReport.h"

#include "base/AtomicFile.h"
#include "report/CsvExport.h"
#include "report/ExportedTest.h"
#include "report/MetadataJson.h"

#include "base/OperatorPrompts.h"

#include <QDir>
#include <QFileInfo>

namespace reportactions {

const QString ExportDialogTitle = QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "Экспорт результатов"));
const QString ExportDialogFilter = QStringLiteral("CSV (*.csv)|*.csv");
const QString ExportFailedMessage =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "  Файл экспорта результатов не удалось сохранить!"));
const QString ReportDialogTitle =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "Сохранение отчёта об испытании"));
const QString ReportDialogFilter = QStringLiteral("PDF (*.pdf)|*.pdf");
const QString ReportFailedMessage =
    QString::fromUtf8(QT_TRANSLATE_NOOP("OperatorPrompts", "  Файл отчёта об испытании не удалось сохранить!"));

namespace {

bool sameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    const auto key = [](const QString &path) {
        const QFileInfo info(path);
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    };
    return key(a) == key(b);
}

} // namespace

QString metadataPathFor(const QString &csvPath)
{
    const QFileInfo csv(csvPath);
    const QString json = csv.dir().filePath(csv.completeBaseName() + QStringLiteral(".json"));
    return sameFile(json, csvPath) ? csvPath + QStringLiteral(".json") : json;
}

bool writeExport(const QString &csvPath, const ExportedTest &record, const QString &resultsPath)
{
    const QString json = metadataPathFor(csvPath);
    return !sameFile(csvPath, resultsPath) && !sameFile(json, resultsPath) && csvexport::writeCsv(csvPath, record) &&
        writeFileAtomically(json, metadatajson::metadataText(record, QFileInfo(csvPath).fileName()));
}

bool writeReport(const QString &pdfPath, const ExportedTest &record, const QString &resultsPath, const QLocale &locale,
    qint64 createdUtc)
{
    return !sameFile(pdfPath, resultsPath) && pdfreport::writePdfReport(pdfPath, record, locale, createdUtc);
}

OperatorPrompts::SaveDialog exportDialog()
{
    return {ExportDialogTitle, ExportDialogFilter, QStringLiteral("csv"), true};
}

OperatorPrompts::SaveDialog reportDialog()
{
    return {ReportDialogTitle, ReportDialogFilter, QStringLiteral("pdf"), true};
}

} // namespace reportactions
