#include "analysis/LossBetween.h"

#include <QTest>

#include <cmath>

class LossBetweenTest : public QObject {
    Q_OBJECT

private slots:
    void lossFromTheEarlierToTheLater_data()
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
        QTest::newRow("cursors the other way round") << 3.5 << 12.590 << 1.25 << 12.600 << 2.25 << 10.0 << 10.0 / 2.25;
        QTest::newRow("rising: a negative loss") << 0.0 << 3.0 << 0.5 << 3.001 << 0.5 << -1.0 << -2.0;
        QTest::newRow("one time: no rate") << 2.0 << 4.1 << 2.0 << 4.0 << 0.0 << 100.0 << none;
        QTest::newRow("one measurement") << 2.0 << 4.1 << 2.0 << 4.1 << 0.0 << 0.0 << none;
        QTest::newRow("seconds apart") << 0.0 << 4.0 << 1.0 / 86400 << 3.999 << 1.0 / 86400 << 1.0 << 86400.0;
    }

    void lossFromTheEarlierToTheLater()
    {
        QFETCH(double, daysA);
        QFETCH(double, voltsA);
        QFETCH(double, daysB);
        QFETCH(double, voltsB);
        QFETCH(double, days);
        QFETCH(double, lossMillivolts);
        QFETCH(double, rate);
        const LossBetween loss = lossBetween({daysA, voltsA}, {daysB, voltsB});
        QCOMPARE(loss.days, days);
        QVERIFY2(
            std::abs(loss.lossMillivolts - lossMillivolts) < 1e-9, qPrintable(QString::number(loss.lossMillivolts)));
        QCOMPARE(bool(loss.rateMillivoltsPerDay), !std::isnan(rate));
        if (loss.rateMillivoltsPerDay)
            QVERIFY(std::abs(*loss.rateMillivoltsPerDay - rate) < 1e-6 * std::abs(rate));
    }
};

QTEST_GUILESS_MAIN(LossBetweenTest)
#include "tst_loss_between.moc"
