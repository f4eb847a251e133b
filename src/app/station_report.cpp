// station-report: the CSV, the JSON metadata and the PDF test report of a results
// file, without a window, for batch work over a folder of old results files; and the
// lab's view of the store: its tests listed, and one of them exported the same way.
// Runs on a machine without a display.

#include "base/ConsoleText.h"
#include "report/ReportOptions.h"
#include "report/pdf/ReportCommands.h"

#include "base/Version.h"

#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

namespace {

// Standard error carries this program's one-line messages only, not the toolkit's
// notes about the platform it runs on.
void keepToolkitQuiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        QTextStream(stderr) << message << '\n';
}

} // namespace

int main(int argc, char *argv[])
{
    consoletext::prepare();
    // A report needs fonts, not a display: unless a platform is named, the offscreen one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(keepToolkitQuiet);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("station-report"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(StationVersion));

    QTextStream out(stdout);
    QTextStream err(stderr);
    const ReportOptions options = parseReportCommandLine(QCoreApplication::arguments());
    switch (options.command) {
    case ReportOptions::Command::Refused:
        reportcommand::printError(
            err, QStringLiteral("station-report: %1. Справка: station-report --help").arg(options.error));
        return reportcommand::BadOptions;
    case ReportOptions::Command::Help: out << reportUsage(); return reportcommand::Success;
    case ReportOptions::Command::Version:
        out << "station-report " << StationVersion << '\n';
        return reportcommand::Success;
    case ReportOptions::Command::ResultsFile: return reportcommand::exportResultsFile(options, err);
    case ReportOptions::Command::List: return reportcommand::listStoredTests(options, out, err);
    case ReportOptions::Command::StoredTest: return reportcommand::exportStoredTest(options, err);
    }
    return reportcommand::BadOptions;
}
