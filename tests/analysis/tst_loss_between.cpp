#include "analysis/LossBetween.h"
#include "analysis/SelfDischargeFigures.h"
#include "analysis/SelfDischargeSeries.h"

#include <QTest>

#include <cmath>

namespace {

// The list must not be empty, as its first measurement becomes the origin. The rebase has to come
// before the first add, so that every point is summed against the same origin.
RunningLineSums sumsOf(const QList<Measurement> &measurements)
{
    RunningLineSums sums;
    sums.rebase(measurements.constFirst().days, measurements.constFirst().volts);
    for (const Measurement &m : measurements)
        sums.add(m.days, m.volts);
    return sums;
}

} // namespace

class LossBetweenTest : public QObject {
    Q_OBJECT

private slots:
    // Two neighbours: the fitted line runs through both, so the rate is ΔU / Δt.
    void lossBetweenNeighbours_data()
    {
        QTest::addColumn<double>("daysA");
        QTest::addColumn<double>("voltsA");
        QTest::addColumn<double>("daysB");
        QTest::addColumn<double>("voltsB");
        QTest::addColumn<double>("days");
        QTest::addColumn<double>("lossMillivolts");
        QTest::addColumn<double>("rate"); // NaN: none

        const double none = std::nan("");
        QTest::newRow("falling") << 1.25 << 12.600 << 3.5 << 12.590 << 2.25 << 10.0 << 10.0 / 2.25;
        // Swapped cursors give the same figures: the loss is taken from the earlier reading to the
        // later one, here 12.600 - 12.590 V over 2.25 days.
        QTest::newRow("cursors the other way round") << 3.5 << 12.590 << 1.25 << 12.600 << 2.25 << 10.0 << 10.0 / 2.25;
        QTest::newRow("rising: a negative loss") << 0.0 << 3.0 << 0.5 << 3.001 << 0.5 << -1.0 << -2.0;
        // With no time between the readings the 100 mV difference is still shown, but a slope
        // would divide by zero, so there is no rate.
        QTest::newRow("one time: no rate") << 2.0 << 4.1 << 2.0 << 4.0 << 0.0 << 100.0 << none;
        QTest::newRow("one measurement") << 2.0 << 4.1 << 2.0 << 4.1 << 0.0 << 0.0 << none;
        QTest::newRow("seconds apart") << 0.0 << 4.0 << 1.0 / 86400 << 3.999 << 1.0 / 86400 << 1.0 << 86400.0;
    }

    void lossBetweenNeighbours()
    {
        QFETCH(double, daysA);
        QFETCH(double, voltsA);
        QFETCH(double, daysB);
        QFETCH(double, voltsB);
        QFETCH(double, days);
        QFETCH(double, lossMillivolts);
        QFETCH(double, rate);
        const Measurement a{daysA, voltsA};
        const Measurement b{daysB, voltsB};
        // Two cursors on the same measurement count it once in the sums.
        const LossBetween loss =
            lossBetween(a, b, sumsOf(a.days == b.days && a.volts == b.volts ? QList{a} : QList{a, b}));
        QCOMPARE(loss.days, days);
        QVERIFY2(
            std::abs(loss.lossMillivolts - lossMillivolts) < 1e-9, qPrintable(QString::number(loss.lossMillivolts)));
        QCOMPARE(bool(loss.rateMillivoltsPerDay), !std::isnan(rate));
        if (loss.rateMillivoltsPerDay)
            QVERIFY(std::abs(*loss.rateMillivoltsPerDay - rate) < 1e-6 * std::abs(rate));
    }

    // Between two cursors the rate is the slope the analysis page reports for a window
    // over the same measurements: one noisy reading at a cursor does not make it.
    void rateIsTheAnalysisRateOverTheSameMeasurements()
    {
        QList<Measurement> test;
        for (int i = 0; i <= 200; ++i)
            test.append({i * 0.05, 4.1 - 0.003 * i * 0.05 + ((i * 7919) % 11 - 5) * 1e-4});
        test[40].volts += 0.02; // a contact twitched at cursor A
        const QList<Measurement> between = test.mid(40);

        SelfDischargeSeries series({WindowMode::FromDay, test[40].days});
        series.setMeasurements(test);
        const AnalysisFigures figures = computeFigures(series, {}, {}, {});
        QVERIFY(figures.windowSlopeMillivoltsPerDay);
        QCOMPARE(figures.rateWindow.points, between.size());

        const LossBetween loss = lossBetween(test.constLast(), test[40], sumsOf(between));
        QVERIFY(loss.rateMillivoltsPerDay);
        QCOMPARE(loss.fittedPoints, between.size());
        QVERIFY2(std::abs(*loss.rateMillivoltsPerDay - *figures.windowSlopeMillivoltsPerDay) < 1e-9,
            qPrintable(QString::number(*loss.rateMillivoltsPerDay - *figures.windowSlopeMillivoltsPerDay)));
        // About the 3 mV/day the cell loses, far from the two readings' own slope.
        QVERIFY(std::abs(*loss.rateMillivoltsPerDay - 3.0) < 0.5);
        QVERIFY(std::abs(loss.lossMillivolts / loss.days - 3.0) > 1.5);
    }
};

QTEST_GUILESS_MAIN(LossBetweenTest)
#include "tst_loss_between.moc"
