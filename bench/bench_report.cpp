// Cost of results that travel: a results file of 1,000,000 measurement lines read
// (with its SHA-256) and exported to CSV, and the PDF report of 100,000 measurements,
// each from the file on disk to the finished output file.
#include "base/AtomicFile.h"
#include "report/CsvExport.h"
#include "report/ExportedTest.h"
#include "report/MetadataJson.h"
#include "report/ResultsSource.h"
#include "report/pdf/PdfReport.h"

#include "results/ResultsLines.h"

#include "base/TextFile.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Passed by hand both to the writing of the test file and to its reading, because the two must
// agree on the decimal comma. The program's default locale isn't touched.
const QLocale Russian(QLocale::Russian, QLocale::Russia);

// Sorts a copy and needs at least one value: the third smallest of five rounds, or the single
// value of a smoke run.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Restarts the timer after reading it, so that consecutive calls give the stages of one run
// without gaps.
double millisecondsOf(QElapsedTimer &timer)
{
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    return ms;
}

// A test with a measurement a minute, as the station writes its file.
QString writeResultsFile(const QString &folder, int measurements)
{
    // A fixed start date, so the header doesn't change from run to run.
    QStringList lines = headerLines(QStringLiteral("АКБ 6СТ-60 №117"), QStringLiteral("10,5"), QStringLiteral("2"),
        QStringLiteral("лет"), QDateTime(QDate(2024, 3, 1), QTime(9, 0)), Russian);
    lines.reserve(measurements + 4);
    // The voltage falls by 0.6 V over the whole file whatever its length, with a ripple of 10 mV
    // on top: about 12.3 V halfway. 0.6 * i is computed first, as a double, so the division isn't
    // an integer one. 1,000,000 lines span about 694 days.
    for (int i = 0; i < measurements; ++i)
        lines.append(measurementLine(i / 1440.0L, 12.6 - 0.6 * i / measurements - 0.01 * std::sin(i / 300.0), Russian));
    const QString path = folder + QStringLiteral("/results-%1.txt").arg(measurements);
    // An empty path reports a failed write; main() stops on it.
    return textfile::writeLines(path, lines) ? path : QString();
}

// One round's times in milliseconds. The cpu figure overlaps the other three and so stays out of
// total().
struct Steps {
    double read = 0; // file, hash, code page, lines
    double parse = 0; // the results document
    double output = 0; // CSV or PDF built and written atomically
    double cpu = 0; // processor time of all three: the wall time on a quiet machine
    double total() const { return read + parse + output; }
};

// Processor time of the whole process with its threads added up, so it can exceed the wall time
// when several work at once. Only differences between two calls mean anything.
double cpuMilliseconds()
{
    return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC;
}

Steps exportCsv(const QString &results, const QString &csv)
{
    Steps steps;
    const double cpu = cpuMilliseconds();
    QElapsedTimer timer;
    timer.start();
    const auto source = readResultsSource(results).source;
    steps.read = millisecondsOf(timer);
    const ExportedTest record = makeExportedTest(*source, Russian, StationZone(QTimeZone("Europe/Moscow")));
    steps.parse = millisecondsOf(timer);
    if (!csvexport::writeCsv(csv, record) ||
        !writeFileAtomically(csv + QStringLiteral(".json"), metadatajson::metadataText(record, csv)))
        std::printf("CSV not written\n");
    steps.output = millisecondsOf(timer);
    steps.cpu = cpuMilliseconds() - cpu;
    return steps;
}

Steps reportPdf(const QString &results, const QString &pdf)
{
    Steps steps;
    const double cpu = cpuMilliseconds();
    QElapsedTimer timer;
    timer.start();
    const auto source = readResultsSource(results).source;
    steps.read = millisecondsOf(timer);
    const ExportedTest record = makeExportedTest(*source, Russian, StationZone(QTimeZone("Europe/Moscow")));
    steps.parse = millisecondsOf(timer);
    if (!pdfreport::writePdfReport(pdf, record, Russian, QDateTime::currentMSecsSinceEpoch()))
        std::printf("PDF not written\n");
    steps.output = millisecondsOf(timer);
    steps.cpu = cpuMilliseconds() - cpu;
    return steps;
}

// Takes any callable that returns Steps. The target is only printed beside the figures, not
// compared with them. The size is read after the last round, since each round writes to the same
// path.
template<typename Measure>
void report(const char *what, const char *target, int rounds, Measure measure, const QString &output)
{
    std::vector<double> read, parse, out, total, cpu;
    for (int round = 0; round < rounds; ++round) {
        const Steps steps = measure();
        read.push_back(steps.read);
        parse.push_back(steps.parse);
        out.push_back(steps.output);
        total.push_back(steps.total());
        cpu.push_back(steps.cpu);
    }
    std::printf("%-32s read %6.1f  parse %6.1f  write %6.1f  total %6.1f ms  cpu %6.1f ms  (%s; %.1f MB out)\n", what,
        median(read), median(parse), median(out), median(total), median(cpu), target,
        double(QFileInfo(output).size()) / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    // Has to happen before QGuiApplication picks its platform plugin. A platform set by the caller
    // is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    // Needs the application object, and comes before the timed rounds so that the first report
    // doesn't pay for the fonts.
    pdfreport::reportFontFamily(); // the fonts load once per program, not per report

    const int csvLines = smoke ? 20000 : 1000000;
    const int pdfLines = smoke ? 5000 : 100000;
    const int rounds = smoke ? 1 : 5;
    // Written once, outside the timing. The count in the name keeps the two files apart.
    const QString big = writeResultsFile(folder.path(), csvLines);
    const QString small = writeResultsFile(folder.path(), pdfLines);
    if (big.isEmpty() || small.isEmpty())
        return 1;
    const QString csv = folder.filePath("export.csv");
    const QString pdf = folder.filePath("report.pdf");

    std::printf("results file to output file, medians of %d (milliseconds)\n", rounds);
    report(
        qPrintable(QStringLiteral("CSV + JSON, %1 lines").arg(csvLines)), "target 1000 ms at 1,000,000", rounds,
        [&] { return exportCsv(big, csv); }, csv);
    report(
        qPrintable(QStringLiteral("PDF report, %1 measurements").arg(pdfLines)), "target 2000 ms at 100,000", rounds,
        [&] { return reportPdf(small, pdf); }, pdf);
    return 0;
}
