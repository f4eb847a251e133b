#include "analysis/RelaxationFit.h"

#include "SyntheticCell.h"

#include <QTest>

#include <cmath>

namespace {

FitSamples samplesOf(const QList<Measurement> &points, double settlingDays = 0.0)
{
    return FitSamples(std::span<const Measurement>(points.constData(), std::size_t(points.size())), settlingDays);
}

RelaxationFit fitAll(const QList<Measurement> &points, double resolution, qsizetype maxPoints = LiveFitPoints)
{
    const FitSamples samples = samplesOf(points);
    return fitRelaxation(samples, samples.size(), resolution, maxPoints);
}

SyntheticCell cell(double rate, double amplitude, double tau, double noise, double period)
{
    SyntheticCell c;
    c.rateMillivoltsPerDay = rate;
    c.relaxationMillivolts = amplitude;
    c.timeConstantDays = tau;
    c.noiseMillivolts = noise;
    c.periodMinutes = period;
    c.dailyPhase = 1.0;
    return c;
}

} // namespace

// The model's fit on cells whose truth is known: k, A and τ come back within their
// errors; the interval is never zero; a long log fitted in runs gives what the whole
// log gives.
class RelaxationFitTest : public QObject {
    Q_OBJECT

private slots:
    // Seven days of cells across the lab's grid, logged to 1 mV (or at full precision).
    void recoversTheModel_data()
    {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("amplitude");
        QTest::addColumn<double>("tau");
        QTest::addColumn<double>("noise");
        QTest::addColumn<double>("period");
        QTest::addColumn<double>("resolution");
        QTest::newRow("0.5 mV/day, slow relaxation") << 0.5 << 25.0 << 2.5 << 0.3 << 15.0 << 0.001;
        QTest::newRow("3 mV/day, fast relaxation, noisy") << 3.0 << 10.0 << 0.5 << 1.0 << 30.0 << 0.001;
        QTest::newRow("8 mV/day, hourly") << 8.0 << 30.0 << 1.0 << 0.5 << 60.0 << 0.001;
        QTest::newRow("2 mV/day, 0.1 mV noise, full precision") << 2.0 << 15.0 << 1.5 << 0.1 << 10.0 << 0.0;
    }
    void recoversTheModel()
    {
        QFETCH(double, rate);
        QFETCH(double, amplitude);
        QFETCH(double, tau);
        QFETCH(double, noise);
        QFETCH(double, period);
        QFETCH(double, resolution);
        const SyntheticCell c = cell(rate, amplitude, tau, noise, period);
        const RelaxationFit fit = fitAll(c.measure(7.0, resolution, 11), resolution);
        QCOMPARE(fit.status, RelaxationFit::Status::Fitted);
        QCOMPARE(fit.model, RelaxationFit::Model::Relaxation);
        QVERIFY(fit.dailyCycle);
        const QString k = QStringLiteral("k %1 [%2, %3]")
                              .arg(fit.rateMillivoltsPerDay())
                              .arg(fit.interval95.low)
                              .arg(fit.interval95.high);
        QVERIFY2(fit.interval95.low <= rate && rate <= fit.interval95.high, qPrintable(k));
        QVERIFY2(
            fit.interval999.low <= fit.interval95.low && fit.interval95.high <= fit.interval999.high, qPrintable(k));
        QVERIFY(fit.rateStandardError() > 0.0);
        QVERIFY2(std::abs(fit.trend.timeConstantDays - tau) < 4 * fit.timeConstantStandardError + 0.05 * tau,
            qPrintable(QString::number(fit.trend.timeConstantDays)));
        QVERIFY(std::abs(fit.trend.amplitudeVolts * 1000 - amplitude) < 4 * fit.amplitudeStandardError * 1000 + 1.0);
        // The daily swing is found, not taken for a trend.
        QVERIFY2(std::abs(fit.dailySwingVolts * 1000 - c.dailySwingMillivolts) < 0.25,
            qPrintable(QString::number(fit.dailySwingVolts * 1000)));
        // Gaussian noise leaves about 1 % beyond Huber's constant; the steps of the log add none.
        QVERIFY2(fit.downWeighted <= fit.points / 40, qPrintable(QString::number(fit.downWeighted)));
    }

    // Without noise, at full precision, the model is found exactly, and still the
    // interval is not a point.
    void exactCurve()
    {
        SyntheticCell c = cell(4.0, 20.0, 1.2, 0.0, 20.0);
        c.dailySwingMillivolts = 0.0;
        const RelaxationFit fit = fitAll(c.measure(6.0, 0.0, 1), 0.0);
        QCOMPARE(fit.model, RelaxationFit::Model::Relaxation);
        QVERIFY(std::abs(fit.rateMillivoltsPerDay() - 4.0) < 1e-6);
        QVERIFY(std::abs(fit.trend.timeConstantDays - 1.2) < 1e-6);
        // A is the relaxation left at the first measurement fitted, 20 minutes in.
        const double first = 20.0 / 1440.0;
        QCOMPARE(fit.firstDays, first);
        QVERIFY(std::abs(fit.trend.amplitudeVolts - 0.020 * std::exp(-first / 1.2)) < 1e-9);
        QVERIFY(std::abs(fit.trend.voltsAt(3.0) - c.trueVoltsAt(3.0)) < 1e-9);
        QVERIFY(fit.interval95.high > fit.interval95.low);
    }

    // A flat voltage over two hours, logged to 1 mV, says nothing precise about a cell
    // losing 6 mV/day (half a step in that time): a wide interval, never "± 0".
    void flatWindowIsNeverSure()
    {
        QList<Measurement> points;
        for (int i = 1; i <= 12; ++i)
            points.append({i * 10.0 / 1440.0, 4.123});
        const RelaxationFit fit = fitAll(points, 0.001);
        QCOMPARE(fit.status, RelaxationFit::Status::Fitted);
        QCOMPARE(fit.rateMillivoltsPerDay(), 0.0);
        QVERIFY(fit.rateStandardError() > 1.0);
        QVERIFY2(fit.interval95.high > 6.0, qPrintable(QString::number(fit.interval95.high)));
        // At full precision a flat voltage is flat; the interval still has a width.
        QVERIFY(fitAll(points, 0.0).interval95.halfWidth() > 0.0);
    }

    // The solver sees runs of consecutive measurements as their means above
    // LiveFitPoints: the estimate and its interval stay those of the whole log.
    void boundedFitAgreesWithTheWholeLog()
    {
        const QList<Measurement> points = cell(3.0, 20.0, 2.0, 0.5, 1.0).measure(14.0, 0.001, 5); // 20,160
        const RelaxationFit bounded = fitAll(points, 0.001);
        const RelaxationFit whole = fitAll(points, 0.001, points.size());
        QCOMPARE(bounded.points, whole.points);
        QVERIFY2(
            std::abs(bounded.rateMillivoltsPerDay() - whole.rateMillivoltsPerDay()) < 0.1 * whole.rateStandardError(),
            qPrintable(
                QStringLiteral("%1 vs %2").arg(bounded.rateMillivoltsPerDay()).arg(whole.rateMillivoltsPerDay())));
        QVERIFY(std::abs(bounded.interval95.halfWidth() / whole.interval95.halfWidth() - 1.0) < 0.1);
        QVERIFY(std::abs(bounded.trend.timeConstantDays / whole.trend.timeConstantDays - 1.0) < 0.02);
    }

    // One reading off by 20 mV is down-weighted, not obeyed.
    void spikeIsDownWeighted()
    {
        SyntheticCell c = cell(6.0, 10.0, 0.5, 0.3, 20.0);
        c.spikeAtDays = 3.0;
        c.spikeMillivolts = 20.0;
        const QList<Measurement> points = c.measure(3.0, 0.001, 2);
        const RelaxationFit fit = fitAll(points, 0.001);
        QVERIFY(fit.downWeighted >= 1);
        c.spikeMillivolts = 0.0;
        const RelaxationFit clean = fitAll(c.measure(3.0, 0.001, 2), 0.001);
        QVERIFY2(std::abs(fit.rateMillivoltsPerDay() - clean.rateMillivoltsPerDay()) < 0.5 * clean.rateStandardError(),
            qPrintable(QStringLiteral("%1 vs %2 ± %3")
                           .arg(fit.rateMillivoltsPerDay())
                           .arg(clean.rateMillivoltsPerDay())
                           .arg(clean.rateStandardError())));
    }

    // Too little to fit says so; a settling time leaves the first hours out.
    void tooLittleAndSettling()
    {
        QCOMPARE(fitAll({}, 0.001).status, RelaxationFit::Status::TooFewPoints);
        QCOMPARE(fitAll({{0.1, 4.0}, {0.2, 4.0}}, 0.001).status, RelaxationFit::Status::TooFewPoints);
        QCOMPARE(fitAll(QList<Measurement>(6, {0.5, 4.0}), 0.001).status, RelaxationFit::Status::NoTimeSpan);
        // Fewer than MinimumRelaxationPoints: the straight line alone, and an interval
        // that is no reason for a final verdict.
        const RelaxationFit few = fitAll(cell(3.0, 0.0, 1.0, 0.3, 60.0).measure(0.25, 0.001, 1), 0.001);
        QCOMPARE(few.model, RelaxationFit::Model::Line);
        QVERIFY(!few.relaxationConsidered);

        const QList<Measurement> points = cell(3.0, 20.0, 1.0, 0.3, 30.0).measure(3.0, 0.001, 3);
        const FitSamples settled = samplesOf(points, 0.5);
        QVERIFY(settled.firstDays() >= 0.5);
        QCOMPARE(settled.size(), points.size() - samplesOf(points).countUpTo(0.5 - 1e-9));
        QCOMPARE(fitRelaxation(settled, settled.size(), 0.001).firstDays, settled.firstDays());
    }

    // Where the trend reaches a voltage: falling, relaxing against a rising trend
    // (a dip below and back up), never.
    void crossingTimes()
    {
        TrendCurve line{0.0, 4.0, 10.0, 0.0, 0.0};
        QVERIFY(std::abs(*line.daysAtVolts(3.9, 0.0) - 10.0) < 1e-6);
        QCOMPARE(*line.daysAtVolts(4.5, 2.0), 2.0); // already below
        TrendCurve rising{0.0, 4.0, -2.0, 0.0, 0.0};
        QVERIFY(!rising.daysAtVolts(3.9, 0.0));
        // 30 mV relaxing with τ = 1 d while the trend rises 2 mV/day: lowest at
        // t = ln 15 ≈ 2.7 d, 3.9596 V there.
        TrendCurve dip{0.0, 3.95, -2.0, 0.030, 1.0};
        QVERIFY(dip.daysAtVolts(3.96, 0.0));
        QVERIFY(*dip.daysAtVolts(3.96, 0.0) < std::log(15.0));
        QVERIFY(!dip.daysAtVolts(3.95, 0.0));
    }
};

QTEST_GUILESS_MAIN(RelaxationFitTest)
#include "tst_relaxation_fit.moc"
