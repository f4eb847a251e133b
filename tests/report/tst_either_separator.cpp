// A results file moves between PCs: whichever decimal separator it was written with and
// whatever locale the station or station-report runs in, the chart, the analysis and
// the export see the same measurements.

#include "chart/ChartLogModel.h"
#include "chart/ChartModel.h"
#include "report/CsvExport.h"
#include "report/ExportedTest.h"
#include "report/MetadataJson.h"
#include "report/ResultsSource.h"
#include "results/ResultsLines.h"
#include "results/ResultsLog.h"
#include "station/LiveAnalysis.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>

namespace {

const QLocale Russian(QLocale::Russian, QLocale::Russia);

// A cell relaxing towards 12.1 V over three days, written as a Russian station writes
// it; `point` as a PC set to decimal points writes it (the operator typed the end
// voltage with a point too). Dates stay Russian: they are the file's own locale's,
// which station-report is told with --locale.
QStringList resultsLog(bool point)
{
    QStringList lines = headerLines(QStringLiteral("АКБ-7"), point ? QStringLiteral("12.2") : QStringLiteral("12,2"),
        QStringLiteral("30"), QStringLiteral("сут"), QDateTime(QDate(2025, 3, 1), QTime(9, 0)), Russian);
    for (int i = 0; i < 60; ++i) {
        const long double days = i * 0.05L;
        const QString line = measurementLine(days, 12.1 + 0.6 * std::exp(-double(days) / 1.5), Russian);
        lines << (point ? QString(line).replace(u',', u'.') : line);
    }
    lines << QStringLiteral("контакт поправлен") << QStringLiteral("Прервано пользователем: 04.03.2025 10:00:00");
    return lines;
}

struct Seen {
    QList<QPointF> points;
    qsizetype unreadOnTheChart = 0;
    AnalysisFigures figures;
    QByteArray csv;
    QJsonObject json;
};

Seen seenUnder(const QString &localeName, bool point)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(localeName));
    Seen seen;
    const QStringList lines = resultsLog(point);

    chart::ChartLogModel chart;
    chart.update(lines, true);
    seen.points = chart.points();
    seen.unreadOnTheChart = chart.unreadLines();

    // As the stations build it: the default locale.
    LineListLog log;
    log.setLines(lines);
    {
        LiveAnalysis analysis(log);
        analysis.reread();
        // The fit's result is in once the figures carry it.
        if (!QTest::qWaitFor([&] { return analysis.figures().computed; }, 20000))
            qWarning("the fit did not finish");
        seen.figures = analysis.figures();
    }

    const ExportedTest record = makeExportedTest(
        resultsSourceFromLog(lines, QStringLiteral("akb7.txt")), Russian, StationZone(QTimeZone("Europe/Moscow")));
    seen.csv = csvexport::csvText(record);
    seen.json = QJsonDocument::fromJson(metadatajson::metadataText(record, QStringLiteral("akb7.csv"))).object();
    // What names the file's own bytes and the task as typed differ with the separator.
    seen.json.remove(QStringLiteral("resultsFile"));
    seen.json.remove(QStringLiteral("task"));
    seen.json.remove(QStringLiteral("stationVersion"));
    QLocale::setDefault(saved);
    return seen;
}

} // namespace

class EitherSeparatorTest : public QObject {
    Q_OBJECT

private slots:
    void sameMeasurementsEverywhere_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("point");
        QTest::newRow("a point file under ru_RU") << "ru_RU" << true;
        QTest::newRow("a comma file under C") << "C" << false;
        QTest::newRow("a comma file under en_US") << "en_US" << false;
        QTest::newRow("a point file under C") << "C" << true;
        QTest::newRow("a comma file under de_DE") << "de_DE" << false;
    }

    void sameMeasurementsEverywhere()
    {
        QFETCH(QString, locale);
        QFETCH(bool, point);
        // The station's own: a comma file under the Russian locale.
        const Seen expected = seenUnder(QStringLiteral("ru_RU"), false);
        QCOMPARE(expected.points.size(), 62);
        QCOMPARE(expected.unreadOnTheChart, 1);
        QCOMPARE(expected.figures.measurements, 60);
        QVERIFY(expected.figures.rateMillivoltsPerDay);
        QCOMPARE(expected.figures.fit.status, RelaxationFit::Status::Fitted);

        const Seen seen = seenUnder(locale, point);
        QCOMPARE(seen.points, expected.points);
        QCOMPARE(seen.unreadOnTheChart, expected.unreadOnTheChart);

        const AnalysisFigures &figures = seen.figures;
        const AnalysisFigures &wanted = expected.figures;
        QCOMPARE(figures.measurements, wanted.measurements);
        QCOMPARE(figures.startVolts, wanted.startVolts);
        QCOMPARE(figures.presentVolts, wanted.presentVolts);
        QCOMPARE(figures.rateMillivoltsPerDay, wanted.rateMillivoltsPerDay);
        QCOMPARE(figures.rateStandardError, wanted.rateStandardError);
        QCOMPARE(figures.rateInterval->low, wanted.rateInterval->low);
        QCOMPARE(figures.rateInterval->high, wanted.rateInterval->high);
        QCOMPARE(figures.fit.status, wanted.fit.status);
        QCOMPARE(figures.fit.trend.timeConstantDays, wanted.fit.trend.timeConstantDays);
        QCOMPARE(figures.fit.trend.amplitudeVolts, wanted.fit.trend.amplitudeVolts);
        QCOMPARE(figures.projection.endVolts, wanted.projection.endVolts);
        QCOMPARE(figures.projection.atDays, wanted.projection.atDays);
        QCOMPARE(figures.verdict, wanted.verdict);

        QCOMPARE(seen.csv, expected.csv);
        QCOMPARE(seen.json, expected.json);
        QCOMPARE(seen.json.value(QStringLiteral("skippedLines")).toInt(), 1);
        QCOMPARE(seen.json.value(QStringLiteral("endVoltage")).toDouble(), 12.2);
    }
};

QTEST_GUILESS_MAIN(EitherSeparatorTest)
#include "tst_either_separator.moc"
