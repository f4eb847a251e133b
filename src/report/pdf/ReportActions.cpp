#include "ReportActions.h"

#include "PdfReport.h"

#include "base/AtomicFile.h"
#include "report/CsvExport.h"
#include "report/ExportedTest.h"
#include "report/MetadataJson.h"

#include "base/OperatorPrompts.h"

#include "results/ResultsDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace reportactions {

// QT_TRANSLATE_NOOP only marks the text for the translation tools; the constant holds the source
// text, untranslated.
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
    // An empty path matches nothing, so a record without a results file can still be written.
    if (a.isEmpty() || b.isEmpty())
        return false;
    const auto key = [](const QString &path) {
        const QFileInfo info(path);
        // The canonical path resolves links, so two names of one file compare equal. It is empty
        // for a file that does not exist yet, and the absolute path stands in.
        const QString canonical = info.canonicalFilePath();
        return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
    };
    return key(a) == key(b);
}

} // namespace

QString metadataPathFor(const QString &csvPath)
{
    const QFileInfo csv(csvPath);
    // Only the last suffix goes: "cell.12.csv" gives "cell.12.json".
    const QString json = csv.dir().filePath(csv.completeBaseName() + QStringLiteral(".json"));
    // A CSV the operator named "a.json" would share its name with the metadata, which then becomes
    // "a.json.json".
    return sameFile(json, csvPath) ? csvPath + QStringLiteral(".json") : json;
}

bool writeExport(
    const QString &csvPath, const ExportedTest &record, const QString &resultsPath, const csvexport::CsvLayout &layout)
{
    const QString json = metadataPathFor(csvPath);
    return !sameFile(csvPath, resultsPath) && !sameFile(json, resultsPath) &&
        csvexport::writeCsv(csvPath, record, layout) &&
        writeFileAtomically(json, metadatajson::metadataText(record, QFileInfo(csvPath).fileName(), layout));
}

bool writeReport(const QString &pdfPath, const ExportedTest &record, const QString &resultsPath, const QLocale &locale,
    qint64 createdUtc)
{
    return !sameFile(pdfPath, resultsPath) && pdfreport::writePdfReport(pdfPath, record, locale, createdUtc);
}

OperatorPrompts::SaveDialog exportDialog(const QString &fileName, const QLocale &locale)
{
    QString filter = ExportDialogFilter;
    if (!csvexport::CsvLayout::forLocale(locale).isDefault())
        filter += u'|' +
            QCoreApplication::translate(
                "OperatorPrompts", "CSV для табличного редактора на этом ПК: «;» и «,» (*.csv)") +
            QStringLiteral("|*.csv");
    return {ExportDialogTitle, filter, QStringLiteral("csv"), true, fileName};
}

OperatorPrompts::SaveDialog reportDialog(const QString &fileName)
{
    return {ReportDialogTitle, ReportDialogFilter, QStringLiteral("pdf"), true, fileName};
}

csvexport::CsvLayout exportLayout(int filterIndex, const QLocale &locale)
{
    return filterIndex == 1 ? csvexport::CsvLayout::forLocale(locale) : csvexport::CsvLayout{};
}

QString suggestedFileName(const QStringList &lines, const QString &suffix, const QDate &today, const QLocale &locale)
{
    const ResultsDocument header = readResultsDocument(lines.mid(0, 4), locale);
    QString object = header.objectName.simplified();
    for (QChar &c : object) {
        if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    // Not hidden, not a folder of its own: no leading point.
    while (object.startsWith(u'.'))
        object.remove(0, 1);
    const QDate date = header.started ? header.started->date() : today;
    const QString stamp = date.toString(Qt::ISODate);
    return (object.isEmpty() ? stamp : object + u'_' + stamp) + u'.' + suffix;
}

} // namespace reportactions
