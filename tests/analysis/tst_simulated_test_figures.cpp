#include "InstrumentServer.h"

#include "analysis/AnalysisTexts.h"
#include "analysis/SelfDischargeFigures.h"
#include "link/StationState.h"
#include "results/ResultsLog.h"
#include "session/InstrumentSession.h"
#include "support/FakePrompts.h"
#include "support/FakeSessionInputs.h"

#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

class SimulatedTestFiguresTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // The simulator's cell (12.6 V decaying towards 10.5 V with τ = 1 h, 2 mV noise)
    // tested for 1.5 τ through the link, a measurement every 30 s: from the results
    // log the figures find τ within a few percent, and project the end voltage of
    // 10.8 V near where the cell's own curve reaches it, τ·ln(2.1/0.3) after START,
    // inside the projection's interval.
    void figuresOfASimulatedTest()
    {
        constexpr double periodSeconds = 30.0;
        constexpr double endSeconds = 5400.0;
        constexpr double tauSeconds = 3600.0;

        SimOptions options;
        options.address = QHostAddress(QStringLiteral("127.0.5.2"));
        options.port = 0;
        options.framesPerSecond = 50;
        options.speed = 4000;
        options.instrument.measurePeriodSeconds = periodSeconds;
        options.instrument.battery.startVolts = 12.6;
        options.instrument.battery.floorVolts = 10.5;
        options.instrument.battery.timeConstantSeconds = tauSeconds;
        options.instrument.battery.noiseVolts = 0.002;
        options.instrument.battery.seed = 21;
        InstrumentServer sim(options, [](const QString &) {});
        QVERIFY(sim.listen());

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        StationState state;
        state.resultsFileName = dir.filePath(QStringLiteral("cell.txt"));
        state.newFileChosen = 1;
        LineListLog log;
        FakePrompts prompts;
        FakeSessionInputs inputs;
        inputs.address = sim.address().toString();
        inputs.autoConnectOn = true;
        // 90 minutes; 10.8 V is beyond the 3 V range's codes, so code 0 goes: it ends by time.
        inputs.typed = {0, QStringLiteral("10.8"), QStringLiteral("90"), 1, {}};
        InstrumentSession session(state, log, inputs, prompts, sim.port());
        // The figures follow the log: each line the session logs joins the series.
        SelfDischargeSeries live;
        QObject::connect(&session, &InstrumentSession::measurementLogged, [&](const LoggedMeasurement &measurement) {
            if (measurement.recorded)
                live.append(*measurement.recorded);
        });
        session.startTest({"Cell 9", "10.8", "90", "мин"});
        session.connectNow();

        const Instrument &instrument = sim.instrument();
        QTRY_VERIFY_WITH_TIMEOUT(instrument.testRunning(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!instrument.testRunning() && instrument.records().size() == 0, 150000);
        const qsizetype expected = qsizetype(endSeconds / periodSeconds) + 1;
        QTRY_COMPARE_WITH_TIMEOUT(live.size(), expected, 20000);

        const ResultsDocument document = readResultsDocument(log.lines());
        QCOMPARE(document.measurements.size(), expected);
        QCOMPARE(document.endVoltage, std::optional(10.8));
        // The instrument ended the test at its end time: nothing left to forecast.
        QCOMPARE(analyseLog(document, AnalysisSettings()).projection.outcome, Projection::Outcome::TestEnded);
        // The log as it stood twenty minutes before the end.
        ResultsDocument running = document;
        running.measurements.removeIf([](const Measurement &m) { return m.days > 70.0 / 1440.0; });
        const AnalysisFigures figures = analyseLog(running, AnalysisSettings());
        const RelaxationFit &fit = figures.fit;

        QCOMPARE(fit.model, RelaxationFit::Model::Relaxation);
        const double tauDays = tauSeconds / 86400.0;
        // τ within its error (a linear term free beside it over little more than τ).
        QVERIFY2(std::abs(fit.trend.timeConstantDays - tauDays) < 3 * fit.timeConstantStandardError + 0.02 * tauDays,
            qPrintable(timeConstantText(figures)));
        QCOMPARE(figures.projection.method, Projection::Method::Exponential);
        QCOMPARE(figures.projection.outcome, Projection::Outcome::At);
        const double crossingDays = tauDays * std::log(2.1 / 0.3);
        QVERIFY2(std::abs(figures.projection.atDays / crossingDays - 1) < 0.05,
            qPrintable(QString::number(figures.projection.atDays * 86400.0)));
        const double remaining = crossingDays - figures.lastDays;
        QVERIFY2(figures.projection.earliestRemainingDays <= remaining && figures.projection.latestRemainingDays &&
                *figures.projection.latestRemainingDays >= remaining,
            qPrintable(projectionIntervalText(figures)));
        // The simulator's cell only relaxes, with no self-discharge beneath (a straight
        // line through its end would say volts a day): its interval holds 0. An hour is
        // no test time for a final verdict.
        QVERIFY2(figures.rateInterval && figures.rateInterval->low <= 0.0 && figures.rateInterval->high >= 0.0,
            qPrintable(rateText(figures)));
        // Before the first check of the verdict's grid there is none, only the rate.
        QCOMPARE(figures.verdict, Verdict::NoData);
        QCOMPARE(figures.verdictProblem, QStringLiteral("Первая проверка на 4 ч теста"));
        QVERIFY(!figures.verdictFinal);

        // The series fed live, line by line, is the log's.
        SelfDischargeSeries series;
        series.setMeasurements(document.measurements);
        QCOMPARE(live.sorted(), series.sorted());
        QVERIFY(prompts.errors.isEmpty() && prompts.messages.isEmpty());
        qInfo().noquote() << figuresReport(figures).join(u'\n');
    }
};

QTEST_GUILESS_MAIN(SimulatedTestFiguresTest)
#include "tst_simulated_test_figures.moc"
