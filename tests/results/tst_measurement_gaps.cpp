#include "results/MeasurementGaps.h"

#include <QTest>

#include <cmath>
#include <vector>

Q_DECLARE_METATYPE(std::vector<double>)

class MeasurementGapsTest : public QObject {
    Q_OBJECT

private slots:
    void longestStepIsThreeMedianPeriods_data()
    {
        QTest::addColumn<std::vector<double>>("times");
        QTest::addColumn<double>("longest");
        const double none = INFINITY;
        QTest::newRow("no measurement") << std::vector<double>{} << none;
        QTest::newRow("one step tells nothing") << std::vector<double>{0, 1} << none;
        QTest::newRow("regular") << std::vector<double>{0, 1, 2, 3, 4} << 3.0;
        // A hole of 10 periods does not move the median.
        QTest::newRow("with a hole") << std::vector<double>{0, 1, 2, 12, 13, 14} << 3.0;
        // Repeated lines (an interruption) say nothing of the period.
        QTest::newRow("repeated times left out") << std::vector<double>{0, 0, 0, 0, 2, 4, 4, 6} << 6.0;
        QTest::newRow("not a number left out") << std::vector<double>{0, 0.5, NAN, 1.0, 1.5} << 1.5;
    }

    void longestStepIsThreeMedianPeriods()
    {
        QFETCH(std::vector<double>, times);
        QFETCH(double, longest);
        QCOMPARE(gaps::longestStep(times), longest);
    }
};

QTEST_GUILESS_MAIN(MeasurementGapsTest)
#include "tst_measurement_gaps.moc"
