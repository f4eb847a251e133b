#include "station/LiveAnalysis.h"

#include "results/ResultsLines.h"
#include "results/ResultsLog.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

Q_DECLARE_METATYPE(AnalysisFigures)
Q_DECLARE_METATYPE(Verdict)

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
        log.setLines(header() + measurements(3, 0.1));
        analysis.logEdited();
        analysis.logEdited();
        QCOMPARE(analysis.figures().measurements, 22);
        QTRY_COMPARE_WITH_TIMEOUT(analysis.figures().measurements, 3, Timeout);
        QVERIFY(!analysis.figures().enoughData);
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
            if (figures.fit.status != ExponentialFit::Status::NotRun && figures.fit.points != lastFitPoints) {
                lastFitPoints = figures.fit.points;
                ++fitsSeen;
                fitTimes << clock.elapsed();
            }
        });
        analysis.reread();
        QCOMPARE(analysis.figures().fit.status, ExponentialFit::Status::NotRun); // not in the caller's time
        QTRY_COMPARE_WITH_TIMEOUT(fitsSeen, 1, Timeout);
        const ExponentialFit &fit = analysis.figures().fit;
        QVERIFY(fit.usable());
        QVERIFY(std::abs(fit.timeConstantDays - 2.0) < 0.02);
        QVERIFY(std::abs(fit.asymptoteVolts - 10.5) < 0.01);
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
            if (figures.fit.status != ExponentialFit::Status::NotRun)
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

    // The verdict is announced when it changes, not with every figure; the window
    // and the limits take effect at once.
    void verdictAnnouncedOnChange()
    {
        LineListLog log;
        // 3 mV/day lost, a measurement an hour.
        const auto steady = [](double days) { return 4.1 - 0.003 * days; };
        log.setLines(header(3.0) + measurements(48, 1.0 / 24, +steady));
        AnalysisSettings settings;
        settings.limits = {2.0, 5.0};
        LiveAnalysis analysis(log, settings);
        QSignalSpy verdicts(&analysis, &LiveAnalysis::verdictChanged);
        analysis.reread();
        QCOMPARE(verdicts.size(), 1);
        QCOMPARE(verdicts[0][0].value<Verdict>(), Verdict::Warning);
        for (int hour = 48; hour < 52; ++hour) {
            const QString line = measurementLine(hour / 24.0, steady(hour / 24.0));
            log.append(line);
            analysis.measurementLogged(recorded(line));
        }
        QCOMPARE(verdicts.size(), 1);

        settings.limits = {1.0, 2.0};
        analysis.setSettings(settings);
        QCOMPARE(verdicts.size(), 2);
        QCOMPARE(verdicts[1][0].value<Verdict>(), Verdict::Fail);

        settings.window = {WindowMode::LastDays, 10.0}; // longer than the test: no verdict
        analysis.setSettings(settings);
        QCOMPARE(verdicts.size(), 3);
        QCOMPARE(verdicts[2][0].value<Verdict>(), Verdict::NoData);
        QCOMPARE(analysis.figures().window.mode, WindowMode::LastDays);
    }
};

QTEST_GUILESS_MAIN(LiveAnalysisTest)
#include "tst_live_analysis.moc"
