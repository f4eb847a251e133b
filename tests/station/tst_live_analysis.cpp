#include "station/LiveAnalysis.h"

#include "results/ResultsLines.h"
#include "results/ResultsLog.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

Q_DECLARE_METATYPE(AnalysisFigures)

namespace {

constexpr int Timeout = 20000;

QStringList header(double endVolts = 10.8)
{
    return {QStringLiteral("Объект: Cell"), QStringLiteral("Саморазряд до %1В или 10сут").arg(endVolts),
        QStringLiteral("Начало тестирования: 01.03.2025 09:00:00"), QStringLiteral("Время,сут.   U,В")};
}

// A cell relaxing towards 10.5 V with τ = 2 days, one measurement every `stepDays`.
double relaxing(double days)
{
    return 10.5 + 2.1 * std::exp(-days / 2.0);
}

QStringList measurements(int count, double stepDays, double (*volts)(double) = relaxing, int from = 0)
{
    QStringList lines;
    for (int i = from; i < from + count; ++i)
        lines << measurementLine(i * stepDays, volts(i * stepDays));
    return lines;
}

// What the session tells of a line it logged.
Measurement recorded(const QString &line)
{
    return readMeasurementLine(line).value();
}

} // namespace

// The figures follow the results log the session keeps; the costly fit runs on a
// worker thread, at most once a second, and only for the log as it now stands.
class LiveAnalysisTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // A log read whole (loaded or edited: lines that are no measurements skipped,
    // times out of order sorted), then measurements one at a time, then STOP's line.
    void followsTheLog()
    {
        LineListLog log;
        QStringList lines = header();
        lines << measurements(20, 0.1) << QStringLiteral("примечание оператора");
        lines.insert(6, measurementLine(5.0, 10.9)); // out of time order
        log.setLines(lines);
        LiveAnalysis analysis(log);
        QSignalSpy figuresSpy(&analysis, &LiveAnalysis::figuresChanged);
        analysis.reread();
        QCOMPARE(figuresSpy.size(), 1);
        const AnalysisFigures &figures = analysis.figures();
        QCOMPARE(figures.measurements, 21);
        QCOMPARE(figures.lastDays, 5.0);
        QCOMPARE(figures.presentVolts, 10.9);
        QCOMPARE(figures.projection.endVolts, 10.8);
        QVERIFY(!figures.interrupted);

        const QString next = measurementLine(5.1, 10.88);
        log.append(next);
        analysis.measurementLogged(recorded(next));
        QCOMPARE(analysis.figures().measurements, 22);
        QCOMPARE(analysis.figures().presentVolts, 10.88);
        // A voltage that is not a number changes nothing.
        analysis.measurementLogged({5.2, std::nan("")});
        QCOMPARE(analysis.figures().measurements, 22);

        log.append(interruptionLine(QDateTime(QDate(2025, 3, 6), QTime(12, 0))));
        analysis.reread();
        QVERIFY(analysis.figures().interrupted);
        QCOMPARE(analysis.figures().measurements, 22);

        // The operator's edit is read once the typing settles.
        log.setLines(header() + measurements(2, 0.1));
        analysis.logEdited();
        analysis.logEdited();
        QCOMPARE(analysis.figures().measurements, 22);
        QTRY_COMPARE_WITH_TIMEOUT(analysis.figures().measurements, 2, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(analysis.figures().computed, Timeout);
        QVERIFY(!analysis.figures().rateMillivoltsPerDay);
    }

    // A measurement the session takes comes at full precision with the ADC's step; the
    // log's line keeps 3 decimals. Read again (STOP's line), it keeps its precision;
    // a value no instrument takes is left out and counted.
    void takenMeasurementsKeepTheirPrecision()
    {
        LineListLog log;
        log.setLines(header() + measurements(30, 0.1));
        LiveAnalysis analysis(log);
        analysis.reread();
        const Measurement precise{3.0, relaxing(3.0) + 0.00012345};
        const QString line = measurementLine(precise.days, precise.volts);
        log.append(line);
        analysis.measurementTaken(precise, readMeasurementLine(line), 0.0002);
        QCOMPARE(analysis.figures().presentVolts, precise.volts);
        log.append(interruptionLine(QDateTime(QDate(2025, 3, 6), QTime(12, 0))));
        analysis.reread();
        QVERIFY(analysis.figures().interrupted);
        QCOMPARE(analysis.figures().presentVolts, precise.volts);
        QCOMPARE(analysis.figures().measurements, 31);
        // The file's own values set the resolution: 1 mV, the coarser.
        QTRY_VERIFY_WITH_TIMEOUT(analysis.figures().computed, Timeout);
        QCOMPARE(analysis.figures().fit.resolutionVolts, TestContext::FileResolutionVolts);

        const QString overflow = QStringLiteral("3.10000000 1e308");
        log.append(overflow);
        analysis.measurementLogged(*readMeasurementLine(overflow));
        QCOMPARE(analysis.figures().measurements, 31);
        QCOMPARE(analysis.figures().badValues.count, 1);
        QCOMPARE(analysis.figures().badValues.firstReason, BadValueReason::VoltageAboveRange);
    }

    // The instrument ended the test: no forecast; a new test forecasts again.
    void endedTestHasNoForecast()
    {
        LineListLog log;
        log.setLines(header(10.52) + measurements(200, 0.02));
        LiveAnalysis analysis(log);
        analysis.reread();
        QTRY_COMPARE_WITH_TIMEOUT(analysis.figures().projection.outcome, Projection::Outcome::At, Timeout);
        analysis.testEndedByInstrument(true);
        QCOMPARE(analysis.figures().projection.outcome, Projection::Outcome::TestEnded);
        analysis.testEndedByInstrument(false);
        QCOMPARE(analysis.figures().projection.outcome, Projection::Outcome::At);
    }

    // The fit comes back from its thread; nothing changed, nothing is fitted again;
    // measurements arriving faster than a second are fitted at most once a second.
    void fitOffTheCallersThread()
    {
        LineListLog log;
        log.setLines(header(10.52) + measurements(400, 0.02));
        LiveAnalysis analysis(log);
        int fitsSeen = 0;
        qsizetype lastFitPoints = 0;
        QElapsedTimer clock;
        clock.start();
        QList<qint64> fitTimes;
        connect(&analysis, &LiveAnalysis::figuresChanged, this, [&](const AnalysisFigures &figures) {
            if (figures.computed && figures.fit.points != lastFitPoints) {
                lastFitPoints = figures.fit.points;
                ++fitsSeen;
                fitTimes << clock.elapsed();
            }
        });
        analysis.reread();
        QVERIFY(!analysis.figures().computed); // not in the caller's time
        QCOMPARE(analysis.figures().rateProblem, QStringLiteral("Расчёт..."));
        QTRY_COMPARE_WITH_TIMEOUT(fitsSeen, 1, Timeout);
        const RelaxationFit &fit = analysis.figures().fit;
        QVERIFY(fit.usable());
        QCOMPARE(fit.model, RelaxationFit::Model::Relaxation);
        QVERIFY2(
            std::abs(fit.trend.timeConstantDays - 2.0) < 0.1, qPrintable(QString::number(fit.trend.timeConstantDays)));
        // It only relaxes: no self-discharge beneath.
        QVERIFY(fit.interval95.low <= 0.0 && fit.interval95.high >= 0.0);
        QCOMPARE(analysis.figures().projection.method, Projection::Method::Exponential);

        // The same log read again (STOP's line, an edit of a comment) keeps its fit.
        analysis.reread();
        QVERIFY(analysis.figures().fit.usable());
        QVERIFY(!analysis.fitRunning());

        // Twenty measurements in quick succession: a fit at once, the next a second
        // after the one before, never closer.
        for (int i = 400; i < 420; ++i) {
            const QString line = measurementLine(i * 0.02, relaxing(i * 0.02));
            log.append(line);
            analysis.measurementLogged(recorded(line));
            QTest::qWait(20);
        }
        QTRY_COMPARE_WITH_TIMEOUT(lastFitPoints, 420, Timeout);
        QVERIFY2(fitsSeen <= 1 + 3, qPrintable(QString::number(fitsSeen)));
        for (int i = 2; i < fitTimes.size(); ++i)
            QVERIFY2(fitTimes[i] - fitTimes[i - 1] >= LiveAnalysis::FitIntervalMs - 50,
                qPrintable(QString::number(fitTimes[i] - fitTimes[i - 1])));
        const int settled = fitsSeen;
        QTest::qWait(LiveAnalysis::FitIntervalMs * 2);
        QCOMPARE(fitsSeen, settled);
        QVERIFY(!analysis.fitRunning());
    }

    // A fit still running when the log is replaced (START, another file) belongs to
    // the old test: its result never shows.
    void fitOfAReplacedLogDropped()
    {
        LineListLog log;
        log.setLines(header() + measurements(50000, 0.0002));
        LiveAnalysis analysis(log);
        QList<qsizetype> fittedPoints;
        connect(&analysis, &LiveAnalysis::figuresChanged, this, [&](const AnalysisFigures &figures) {
            if (figures.computed)
                fittedPoints << figures.fit.points;
        });
        analysis.reread();
        // The old log's fit has started; still running or only its answer waiting in
        // the queue (a bounded fit can end at once), it belongs to the old log.
        log.setLines(header() + measurements(12, 0.1));
        analysis.reread();
        QCOMPARE(analysis.figures().measurements, 12);
        QTRY_VERIFY_WITH_TIMEOUT(!fittedPoints.isEmpty() && !analysis.fitRunning(), Timeout);
        QTest::qWait(LiveAnalysis::FitIntervalMs + 200);
        QVERIFY2(!fittedPoints.contains(50000), "the old log's fit was shown");
        QCOMPARE(analysis.figures().fit.points, 12);
    }

    // The verdict is announced when it changes, not with every figure nor while the
    // first result is still coming; the limits take effect with the next result.
    void verdictAnnouncedOnChange()
    {
        LineListLog log;
        // 30 mV/day lost, a measurement an hour.
        const auto steady = [](double days) { return 4.1 - 0.030 * days; };
        log.setLines(header(3.0) + measurements(48, 1.0 / 24, +steady));
        AnalysisSettings settings;
        settings.limits = {2.0, 5.0};
        settings.minimumTestDays = 5.0; // nothing final here
        LiveAnalysis analysis(log, settings);
        QSignalSpy verdicts(&analysis, &LiveAnalysis::verdictChanged);
        analysis.reread();
        QCOMPARE(verdicts.size(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(verdicts.size(), 1, Timeout);
        AnalysisFigures announced = verdicts[0][0].value<AnalysisFigures>();
        QCOMPARE(announced.verdict, Verdict::Fail);
        QVERIFY(!announced.verdictFinal);
        // Measurements before the next check (at 2 days) change figures, not the verdict.
        for (double hour : {47.25, 47.5, 47.75}) {
            const QString line = measurementLine(hour / 24.0, steady(hour / 24.0));
            log.append(line);
            analysis.measurementLogged(recorded(line));
        }
        QTest::qWait(LiveAnalysis::FitIntervalMs + 200);
        QTRY_VERIFY_WITH_TIMEOUT(!analysis.fitRunning(), Timeout);
        QCOMPARE(verdicts.size(), 1);

        settings.limits = {50.0, 100.0};
        analysis.setSettings(settings);
        QTRY_COMPARE_WITH_TIMEOUT(verdicts.size(), 2, Timeout);
        announced = verdicts[1][0].value<AnalysisFigures>();
        QCOMPARE(announced.verdict, Verdict::Pass);
        QCOMPARE(analysis.figures().minimumTestDays, 5.0);
    }
};

QTEST_GUILESS_MAIN(LiveAnalysisTest)
#include "tst_live_analysis.moc"
