#include "report/report_fixture.h"
#include "support/CheckerTools.h"

#include "report/ExportedTest.h"
#include "report/pdf/PdfReport.h"
#include "report/pdf/ReportChart.h"

#include "results/ResultsLines.h"

#include "base/Version.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace reportfixture;

namespace {

// Runs one of poppler's tools; its standard output, or empty with a failure noted.
QByteArray popplerTool(const QString &tool, const QStringList &arguments)
{
    // The lookup goes through PATH, and the warning names the tool, so a failing test can be told
    // apart from a faulty report.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        qWarning("%s is missing: scripts/install-deps.sh installs poppler-utils", qPrintable(tool));
        return {};
    }
    QProcess process;
    process.start(program, arguments);
    // A tool that never started also makes waitForFinished return false. The exit status is tested
    // before the exit code because the code means something only after a normal exit. The limit is
    // two minutes.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(tool), process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput();
}

QString textOf(const QString &pdf)
{
    // The final "-" sends the text to standard output, and the requested encoding has to match
    // fromUtf8.
    return QString::fromUtf8(popplerTool("pdftotext", {"-enc", "UTF-8", pdf, "-"}));
}

// Four days of measurements every two minutes, with a slow fall.
QStringList fourDays()
{
    QStringList lines = header(QStringLiteral("АКБ 6СТ-60 №117"), QStringLiteral("30.03.2024 22:00:00"));
    // There are 720 samples a day. The first voltage is 12.6 - 0.01 = 12.590, and the last sample,
    // i = 2879, lies 5758 minutes after the start: 3 days 23 hours 58 minutes. The facts test
    // expects these very figures, so changing the formula or the count means changing them there
    // too.
    for (int i = 0; i < 2880; ++i)
        lines.append(line(i / 720.0, 12.6 - 0.02 * i / 720.0 - 0.01 * std::exp(-i / 240.0)));
    return lines;
}

const qint64 Created = QDateTime(QDate(2024, 4, 5), QTime(8, 0), Qt::UTC).toMSecsSinceEpoch();

} // namespace

class PdfReportTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other tests; if it fails, Qt Test does not run them.
    void initTestCase() { QVERIFY(m_folder.isValid()); }

    void saysTheTestsFacts()
    {
        SKIP_WITHOUT_CHECKER_TOOLS();
        const ExportedTest record = recordOf(fourDays());
        const QString pdf = m_folder.filePath("report.pdf");
        QVERIFY(pdfreport::writePdfReport(pdf, record, russian(), Created));
        const QString text = textOf(pdf);
        for (const QString &expected :
            {QStringLiteral("Отчёт об испытании на саморазряд"), QStringLiteral("АКБ 6СТ-60 №117"),
                QStringLiteral("Саморазряд до 10,5В или 30сут"), QStringLiteral("30.03.2024 22:00:00 (UTC+01:00)"),
                QStringLiteral("03.04.2024 22:58:00 (UTC+02:00)"), QStringLiteral("3 сут 23 ч 58 мин"),
                QStringLiteral("2 880"), QStringLiteral("12,590 В"), QStringLiteral("ΔU = U₀ − U"),
                QStringLiteral("Напряжение, В"), QStringLiteral("Время, ч"), QStringLiteral("results.txt"),
                QString::fromLatin1(record.sha256), QStringLiteral("версия ") + QString::fromLatin1(StationVersion)})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" missing from:\n") + text));
    }

    // DejaVu Sans, embedded, so the Cyrillic reads on a machine without the font.
    void embedsItsFont()
    {
        SKIP_WITHOUT_CHECKER_TOOLS();
        const QString pdf = m_folder.filePath("fonts.pdf");
        QVERIFY(pdfreport::writePdfReport(pdf, recordOf(fourDays()), russian(), Created));
        const QStringList fonts = QString::fromUtf8(popplerTool("pdffonts", {pdf})).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(fonts.size() > 2);
        for (const QString &font : fonts.mid(2)) {
            QVERIFY2(font.contains("DejaVuSans"), qPrintable(font));
            QCOMPARE(font.simplified().split(u' ').at(font.simplified().split(u' ').size() - 5), QStringLiteral("yes"));
        }
    }

    // The chart is drawn, not pasted: the file holds no picture, yet its page shows the curve.
    void chartIsVectorsAndThePageRenders()
    {
        SKIP_WITHOUT_CHECKER_TOOLS();
        const QString pdf = m_folder.filePath("chart.pdf");
        QVERIFY(pdfreport::writePdfReport(pdf, recordOf(fourDays()), russian(), Created));
        const QStringList images =
            QString::fromUtf8(popplerTool("pdfimages", {"-list", pdf})).split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(images.size(), 2); // the column heads only

        const QString prefix = m_folder.filePath("page");
        popplerTool("pdftoppm", {"-r", "50", "-png", "-singlefile", pdf, prefix});
        const QImage page(prefix + ".png");
        QVERIFY(!page.isNull());
        QVERIFY(std::abs(page.width() - 413) <= 2 && std::abs(page.height() - 585) <= 2); // A4 at 50 dpi
        int ink = 0;
        int curve = 0;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                ink += c.lightness() < 200;
                curve += c.blue() > c.red() + 60 && c.blue() > 100;
            }
        }
        QVERIFY2(ink > 2000, qPrintable(QString::number(ink)));
        QVERIFY2(curve > 150, qPrintable(QString::number(curve)));
    }

    // Qt Test calls the _data function first and then runs the test once per row. Column names and
    // types must match the QFETCH calls.
    void fewerThanTwoMeasurementsStillReport_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("says");
        const QStringList head = header(QStringLiteral("А"), QStringLiteral("30.03.2024 22:00:00"));
        QTest::newRow("none") << head << "нет ни одного измерения";
        QTest::newRow("one") << head + QStringList{line(0, 12.6)} << "одно измерение";
        QTest::newRow("empty file") << QStringList() << "Нет строки «Начало тестирования»";
    }

    void fewerThanTwoMeasurementsStillReport()
    {
        SKIP_WITHOUT_CHECKER_TOOLS();
        QFETCH(QStringList, lines);
        QFETCH(QString, says);
        const QString pdf = m_folder.filePath("short.pdf");
        QVERIFY(pdfreport::writePdfReport(pdf, recordOf(lines), russian(), Created));
        const QString text = textOf(pdf).simplified();
        QVERIFY2(text.contains(says), qPrintable(text));
        QVERIFY2(text.contains("График не построен"), qPrintable(text));
    }

    // Hand-edited logs: times before START and far beyond, volts far out of any range.
    void oddValuesStillDraw()
    {
        SKIP_WITHOUT_CHECKER_TOOLS();
        const QStringList lines{line(-1e6, 12.0), line(0, 1e300), line(1e6, -1e300), line(3, 0)};
        const QString pdf = m_folder.filePath("odd.pdf");
        QVERIFY(pdfreport::writePdfReport(pdf, recordOf(lines), russian(), Created));
        QVERIFY(textOf(pdf).contains("Напряжение, В"));
    }

    void showsAnalysisFigures()
    {
        SKIP_WITHOUT_CHECKER_TOOLS();
        ExportedTest record = recordOf(fourDays());
        record.analysis = {{QStringLiteral("rateMillivoltsPerDay"), QStringLiteral("Скорость саморазряда, мВ/сут"),
            QStringLiteral("22,5"), 22.5}};
        const QString pdf = m_folder.filePath("analysis.pdf");
        QVERIFY(pdfreport::writePdfReport(pdf, record, russian(), Created));
        const QString text = textOf(pdf);
        QVERIFY(text.contains("Анализ"));
        QVERIFY(text.contains("Скорость саморазряда, мВ/сут"));
        QVERIFY(text.contains("22,5"));
    }

    void aPathThatCannotBeWrittenLeavesNothing()
    {
        const QString pdf = m_folder.filePath("no/such/folder/report.pdf");
        QVERIFY(!pdfreport::writePdfReport(pdf, recordOf(fourDays()), russian(), Created));
        QVERIFY(!QFile::exists(pdf));
        // The missing parent folders must not be created on the way to the failure.
        QVERIFY(!QDir(m_folder.filePath("no")).exists());
    }

    void axisLabels_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("text");
        QTest::newRow("time, whole") << 20.0 << 1 << "20";
        QTest::newRow("time, half") << 1.5 << 1 << "1,5";
        QTest::newRow("time, grouped as the locale groups") << 1500.0 << 1 << QStringLiteral("1\u00A0500");
        QTest::newRow("volts") << 12.55 << 2 << "12,55";
        QTest::newRow("volts, one decimal") << 12.5 << 2 << "12,5";
        QTest::newRow("never minus zero") << -1e-12 << 2 << "0";
        QTest::newRow("far beyond any test, short") << 1e300 << 2 << QStringLiteral("1E+300");
    }

    void axisLabels()
    {
        QFETCH(double, value);
        QFETCH(int, decimals);
        QFETCH(QString, text);
        QCOMPARE(axisLabel(value, decimals, russian()), text);
    }

private:
    // Shared by the tests, so each report needs a file name of its own unless replacing the
    // earlier one is harmless. The folder is deleted with the object.
    QTemporaryDir m_folder;
};

// Laying out text with fonts needs a GUI application, so the guiless main will not do here.
QTEST_MAIN(PdfReportTest)
#include "tst_pdf_report.moc"
