#include "results/MeasurementGaps.h"
#include "results/ResultsDocument.h"

#include <QTest>

namespace {

constexpr double Period = 10.0 / 1440.0; // 10 minutes, in days

QList<Measurement> everyPeriod(int count, double from = 0.0)
{
    QList<Measurement> points;
    for (int i = 0; i < count; ++i)
        points.append({from + i * Period, 12.6});
    return points;
}

double daysOf(const Measurement &m)
{
    return m.days;
}

} // namespace

class MeasurementGapsTest : public QObject {
    Q_OBJECT

private slots:
    void aHoleIsMoreThanThreePeriods_data()
    {
        QTest::addColumn<double>("periods");
        QTest::addColumn<bool>("gap");
        QTest::newRow("one period") << 1.0 << false;
        QTest::newRow("two missed") << 3.0 << false;
        QTest::newRow("just over three") << 3.01 << true;
        QTest::newRow("18 hours") << 108.0 << true;
    }
    void aHoleIsMoreThanThreePeriods()
    {
        QFETCH(double, periods);
        QFETCH(bool, gap);
        QCOMPARE(gaps::isGap(periods * Period, Period), gap);
        // Without a period nothing is a hole.
        QVERIFY(!gaps::isGap(periods * Period, 0.0));
    }

    // The period comes from the measurements themselves: holes, a duplicate and a
    // single odd step do not move it, and each hole is found with its ends.
    void findsTheHolesOfALog()
    {
        QList<Measurement> points = everyPeriod(100);
        points.append(points.constLast()); // the same measurement twice
        points += everyPeriod(50, points.constLast().days + 18.0 / 24.0); // 18 hours lost
        points += everyPeriod(20, points.constLast().days + 2.5 * Period);
        points += everyPeriod(20, points.constLast().days + 4 * Period);
        const double period = gaps::typicalStep(points, daysOf);
        QVERIFY(std::abs(period - Period) < 1e-12);
        const QList<gaps::Gap> found = gaps::findGaps(points, period, daysOf);
        QCOMPARE(found.size(), 2);
        QCOMPARE(found[0].before, 100);
        QVERIFY(std::abs(found[0].to - found[0].from - 0.75) < 1e-12);
        QCOMPARE(found[1].before, 170);
        QCOMPARE(found[1].from, points[170].days);
    }

    void tooFewTimesHaveNoPeriod()
    {
        QCOMPARE(gaps::typicalStep(QList<Measurement>(), daysOf), 0.0);
        QCOMPARE(gaps::typicalStep(QList<Measurement>{{1.0, 12.0}, {1.0, 12.1}}, daysOf), 0.0);
        QVERIFY(gaps::findGaps(QList<Measurement>{{0.0, 12.0}, {5.0, 12.1}}, 0.0, daysOf).isEmpty());
    }
};

QTEST_GUILESS_MAIN(MeasurementGapsTest)
#include "tst_measurement_gaps.moc"
