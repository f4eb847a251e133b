#include "Battery.h"

#include "analysis/ExponentialFit.h"
#include "results/ResultsDocument.h"
#include "results/ResultsLines.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

Q_DECLARE_METATYPE(ExponentialFit::Status)
Q_DECLARE_METATYPE(Measurement)

namespace {

constexpr double SecondsPerDay = 86400.0;

// The simulator's Object read every `periodSeconds` for `lengthSeconds`, written as
// log lines and read back, so the fit sees the log's rounding (1 mV, 1e-8 day) too.
QList<Measurement> simulatedLog(const BatteryConfig &config, double periodSeconds, double lengthSeconds)
{
    Battery battery(config);
    battery.connectFresh(0.0);
    QStringList lines = headerLines(QStringLiteral("Cell"), QStringLiteral("10,8"), QStringLiteral("30"),
        QStringLiteral("сут"), QDateTime(QDate(2025, 3, 1), QTime(9, 0)), QLocale(QLocale::Russian));
    for (double t = 0.0; t <= lengthSeconds; t += periodSeconds)
        lines << measurementLine(t / SecondsPerDay, battery.read(t), QLocale(QLocale::Russian));
    const ResultsDocument document = readResultsDocument(lines, QLocale(QLocale::Russian));
    return document.measurements;
}

QList<Measurement> curve(int count, double lastDays, const std::function<double(double)> &volts)
{
    QList<Measurement> points;
    for (int i = 0; i < count; ++i) {
        const double days = lastDays * i / (count - 1);
        points.append({days, volts(days)});
    }
    return points;
}

} // namespace

class ExponentialFitTest : public QObject {
    Q_OBJECT

private slots:
    // The simulator's cell (12.6 V towards 10.5 V, τ ten days, 2 mV noise) seen for
    // one and for two time constants: τ and U∞ come back within a few percent, and
    // the end voltage of 10.8 V is projected where the curve itself crosses it.
    void simulatorDecayRecovered_data()
    {
        QTest::addColumn<double>("lengthTau");
        QTest::addColumn<quint64>("seed");
        QTest::newRow("one τ") << 1.0 << quint64(4);
        QTest::newRow("two τ") << 2.0 << quint64(5);
        QTest::newRow("half τ") << 0.5 << quint64(6);
    }
    void simulatorDecayRecovered()
    {
        QFETCH(double, lengthTau);
        QFETCH(quint64, seed);
        BatteryConfig config; // 12.6 V, 10.5 V, 864000 s, 0.002 V
        config.seed = seed;
        const QList<Measurement> log = simulatedLog(config, 600.0, lengthTau * config.timeConstantSeconds);
        const ExponentialFit fit = fitExponential(log);
        QCOMPARE(fit.status, ExponentialFit::Status::Converged);
        QCOMPARE(fit.points, log.size());
        const double tauDays = config.timeConstantSeconds / SecondsPerDay;
        QVERIFY2(
            std::abs(fit.timeConstantDays / tauDays - 1) < 0.03, qPrintable(QString::number(fit.timeConstantDays)));
        QVERIFY2(std::abs(fit.asymptoteVolts / config.floorVolts - 1) < 0.01,
            qPrintable(QString::number(fit.asymptoteVolts)));
        // The standard errors are honest: the truth lies within a few of them.
        QVERIFY(std::abs(fit.timeConstantDays - tauDays) < 4 * fit.timeConstantStandardError);
        QVERIFY(std::abs(fit.asymptoteVolts - config.floorVolts) < 4 * fit.asymptoteStandardError);
        QVERIFY(std::abs(fit.residualStandardDeviation / config.noiseVolts - 1) < 0.1);

        const double crossing = tauDays * std::log((12.6 - 10.5) / (10.8 - 10.5));
        const std::optional<double> projected = fit.daysAtVolts(10.8);
        QVERIFY(projected);
        QVERIFY2(std::abs(*projected / crossing - 1) < 0.03, qPrintable(QString::number(*projected)));
        QVERIFY(std::abs(fit.voltsAt(*projected) - 10.8) < 1e-9);
        qInfo("τ %.3f ± %.3f days, U∞ %.4f ± %.4f V, crossing %.2f days (analytic %.2f), %d iterations",
            fit.timeConstantDays, fit.timeConstantStandardError, fit.asymptoteVolts, fit.asymptoteStandardError,
            *projected, crossing, fit.iterations);
    }

    // A long log fitted in runs of consecutive measurements gives what the whole log
    // gives; a short one is fitted as it is.
    void boundedFitAgreesWithTheWholeLog()
    {
        BatteryConfig config;
        config.seed = 7;
        const QList<Measurement> log = simulatedLog(config, 60.0, 2 * config.timeConstantSeconds); // 28,801
        const ExponentialFit whole = fitExponential(log);
        const ExponentialFit bounded = fitExponentialBounded(log, 1000);
        QCOMPARE(bounded.status, ExponentialFit::Status::Converged);
        QCOMPARE(bounded.points, log.size());
        QVERIFY(std::abs(bounded.timeConstantDays / whole.timeConstantDays - 1) < 0.01);
        QVERIFY(std::abs(bounded.asymptoteVolts / whole.asymptoteVolts - 1) < 0.001);
        QVERIFY(std::abs(bounded.timeConstantStandardError / whole.timeConstantStandardError - 1) < 0.25);
        QVERIFY(std::abs(bounded.asymptoteStandardError / whole.asymptoteStandardError - 1) < 0.25);
        QVERIFY(std::abs(bounded.residualStandardDeviation / whole.residualStandardDeviation - 1) < 0.1);

        const QList<Measurement> shortLog = log.mid(0, 500);
        QCOMPARE(fitExponentialBounded(shortLog, 1000).timeConstantDays, fitExponential(shortLog).timeConstantDays);
    }

    // Without noise the fit is exact, also for a cell that recovers (voltage rising
    // towards its rest) and on a scale of hours.
    void exactCurves_data()
    {
        QTest::addColumn<double>("asymptote");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("tau");
        QTest::addColumn<double>("lastDays");
        QTest::newRow("decay") << 3.6 << 0.6 << 4.0 << 10.0;
        QTest::newRow("recovery") << 12.7 << -0.2 << 0.5 << 3.0;
        QTest::newRow("hours, high voltage") << 350.0 << 20.0 << 0.05 << 0.2;
    }
    void exactCurves()
    {
        QFETCH(double, asymptote);
        QFETCH(double, amplitude);
        QFETCH(double, tau);
        QFETCH(double, lastDays);
        const ExponentialFit fit =
            fitExponential(curve(500, lastDays, [&](double t) { return asymptote + amplitude * std::exp(-t / tau); }));
        QCOMPARE(fit.status, ExponentialFit::Status::Converged);
        QVERIFY(std::abs(fit.timeConstantDays / tau - 1) < 1e-6);
        QVERIFY(std::abs(fit.asymptoteVolts - asymptote) < 1e-6 * std::abs(amplitude));
        QVERIFY(std::abs(fit.amplitudeVolts / amplitude - 1) < 1e-6);
    }

    // A straight line has no time constant to find: never a usable fit that would
    // project with a τ the data do not hold.
    void straightLineIsNotAnExponential()
    {
        std::mt19937_64 random(3);
        std::normal_distribution<double> noise(0.0, 0.002);
        const ExponentialFit fit =
            fitExponential(curve(2000, 20.0, [&](double t) { return 4.1 - 0.002 * t + noise(random); }));
        QVERIFY2(!fit.usable(), qPrintable(QString::number(fit.timeConstantDays)));
        QVERIFY(
            fit.status == ExponentialFit::Status::Undetermined || fit.status == ExponentialFit::Status::NotConverged);
        const ExponentialFit exact = fitExponential(curve(2000, 20.0, [](double t) { return 4.1 - 0.002 * t; }));
        QVERIFY(!exact.usable());
    }

    // The order of the measurements does not matter (a log may run backwards).
    void orderDoesNotMatter()
    {
        BatteryConfig config;
        QList<Measurement> log = simulatedLog(config, 3600.0, config.timeConstantSeconds);
        const ExponentialFit sorted = fitExponential(log);
        std::mt19937 random(1);
        std::shuffle(log.begin(), log.end(), random);
        const ExponentialFit shuffled = fitExponential(log);
        QCOMPARE(shuffled.status, ExponentialFit::Status::Converged);
        QVERIFY(std::abs(shuffled.timeConstantDays / sorted.timeConstantDays - 1) < 1e-6);
        QCOMPARE(shuffled.firstDays, 0.0);
    }

    void degenerateData_data()
    {
        constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
        constexpr double Inf = std::numeric_limits<double>::infinity();
        QTest::addColumn<QList<Measurement>>("points");
        QTest::addColumn<ExponentialFit::Status>("status");
        QTest::addColumn<qsizetype>("used");
        const auto decay = [](double t) { return 10.5 + 2.1 * std::exp(-t / 10); };
        QTest::newRow("empty") << QList<Measurement>() << ExponentialFit::Status::TooFewPoints << qsizetype(0);
        QTest::newRow("nine points") << curve(9, 10, decay) << ExponentialFit::Status::TooFewPoints << qsizetype(9);
        QTest::newRow("one time") << QList<Measurement>(50, {3.0, 12.0}) << ExponentialFit::Status::NoTimeSpan
                                  << qsizetype(50);
        QTest::newRow("one voltage") << curve(50, 10, [](double) { return 12.0; })
                                     << ExponentialFit::Status::FlatVoltage << qsizetype(50);
        QList<Measurement> withBad = curve(40, 10, decay);
        withBad << Measurement{NaN, 12.0} << Measurement{5.0, Inf} << Measurement{-Inf, 1.0};
        QTest::newRow("not numbers left out") << withBad << ExponentialFit::Status::Converged << qsizetype(40);
        QList<Measurement> tooFewGood = curve(9, 10, decay);
        tooFewGood << Measurement{NaN, NaN};
        QTest::newRow("too few numbers") << tooFewGood << ExponentialFit::Status::TooFewPoints << qsizetype(9);
    }
    void degenerateData()
    {
        QFETCH(QList<Measurement>, points);
        QFETCH(ExponentialFit::Status, status);
        QFETCH(qsizetype, used);
        const ExponentialFit fit = fitExponential(points);
        QCOMPARE(fit.status, status);
        QCOMPARE(fit.points, used);
    }

    void crossingTimes()
    {
        ExponentialFit fit;
        fit.status = ExponentialFit::Status::Converged;
        fit.firstDays = 2.0;
        fit.asymptoteVolts = 10.0;
        fit.amplitudeVolts = 2.0;
        fit.timeConstantDays = 5.0;
        QCOMPARE(*fit.daysAtVolts(11.0), 2.0 + 5.0 * std::log(2.0));
        QCOMPARE(*fit.daysAtVolts(12.5), 2.0); // passed before the first measurement
        QVERIFY(!fit.daysAtVolts(10.0)); // the asymptote itself is never reached
        QVERIFY(!fit.daysAtVolts(9.0));
        fit.amplitudeVolts = -1.0; // rising towards 10 V from 9 V
        QCOMPARE(*fit.daysAtVolts(9.5), 2.0 + 5.0 * std::log(2.0));
        QCOMPARE(*fit.daysAtVolts(8.0), 2.0);
        QVERIFY(!fit.daysAtVolts(10.5));
    }
};

QTEST_GUILESS_MAIN(ExponentialFitTest)
#include "tst_exponential_fit.moc"
