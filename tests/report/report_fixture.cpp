#include "report/report_fixture.h"

#include "support/ProgramRun.h"

#include "results/ResultsLines.h"

#include "base/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace reportfixture {

QLocale russian()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

QTimeZone berlin()
{
    return QTimeZone("Europe/Berlin");
}

QStringList header(const QString &objectName, const QString &start)
{
    // The last header line comes from the results code itself, so it follows any change of the
    // column titles there.
    return {QStringLiteral("Объект: ") + objectName, QStringLiteral("Саморазряд до 10,5В или 30сут"),
        QStringLiteral("Начало тестирования: ") + start, columnHeader()};
}

QString line(double days, double volts)
{
    return measurementLine(days, volts, russian());
}

ExportedTest recordOf(const QStringList &lines, const QTimeZone &zone)
{
    return makeExportedTest(resultsSourceFromLog(lines, QStringLiteral("results.txt")), russian(), StationZone(zone));
}

QString writeResults(const QString &folder, const QString &name, const QStringList &lines)
{
    const QString path = QDir(folder).filePath(name);
    // An empty path tells the caller that writing failed.
    return textfile::writeLines(path, lines) ? path : QString();
}

QString builtProgram(const QString &relativePath)
{
    return ::builtProgram(QStringList{relativePath});
}

} // namespace reportfixture
