#include "chart/ChartScale.h"

#include <QTest>

#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(QList<double>)

class ChartScaleTest : public QObject {
    Q_OBJECT

private slots:
    // Whatever a results file holds, the scale is finite, ordered and holds what it can.
    void voltageScaleStaysFiniteForAnyValues_data()
    {
        QTest::addColumn<QList<double>>("volts");
        QTest::addColumn<int>("maxIntervals");
        const double inf = std::numeric_limits<double>::infinity();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("both ends of double") << QList<double>{-1e308, 1e308} << 10;
        QTest::newRow("largest double") << QList<double>{std::numeric_limits<double>::max()} << 10;
        QTest::newRow("lowest double") << QList<double>{std::numeric_limits<double>::lowest(), 3.5} << 10;
        QTest::newRow("huge and level") << QList<double>{1e300, 1e300} << 10;
        QTest::newRow("huge with millivolts") << QList<double>{5e15, 5e15 + 0.001} << 10;
        QTest::newRow("not finite beside a voltage") << QList<double>{nan, inf, -inf, 3.5} << 10;
        QTest::newRow("one interval of room") << QList<double>{-1e308, 1e308} << 1;
        QTest::newRow("no room asked") << QList<double>{2.0, 4.0} << 0;
        QTest::newRow("tiny") << QList<double>{1e-300, 2e-300} << 10;
    }

    void voltageScaleStaysFiniteForAnyValues()
    {
        QFETCH(QList<double>, volts);
        QFETCH(int, maxIntervals);
        QList<QPointF> points;
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        for (double v : volts) {
            points.append({double(points.size()), v});
            if (std::isfinite(v)) {
                lo = std::min(lo, std::clamp(v, -chart::VoltageAxisLimit, chart::VoltageAxisLimit));
                hi = std::max(hi, std::clamp(v, -chart::VoltageAxisLimit, chart::VoltageAxisLimit));
            }
        }
        const chart::VoltageScale scale = chart::automaticVoltageScale(points, maxIntervals);
        QVERIFY(std::isfinite(scale.minimum) && std::isfinite(scale.maximum) && std::isfinite(scale.step));
        QVERIFY(std::isfinite(scale.maximum - scale.minimum));
        QVERIFY(scale.minimum < scale.maximum);
        QVERIFY(scale.step > 0);
        QVERIFY(scale.intervals >= 1 && scale.intervals <= std::max(2, maxIntervals));
        QVERIFY(scale.minimum <= lo && scale.maximum >= hi);
    }

    void voltageScaleStepsFromTheMinimumStep_data()
    {
        QTest::addColumn<double>("lowest");
        QTest::addColumn<double>("highest");
        QTest::addColumn<double>("minimumStep");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("intervals");
        // Millivolts from the start: a tenth of a millivolt at the finest.
        QTest::newRow("mV, level") << 0.0 << 0.0 << 0.1 << 0.1 << 1;
        QTest::newRow("mV, 0.3 mV down") << -0.3 << 0.0 << 0.1 << 0.1 << 5;
        QTest::newRow("mV, 12 mV down") << -12.0 << 0.0 << 0.1 << 2.0 << 8;
        QTest::newRow("volts") << 3.9 << 4.2 << 0.01 << 0.05 << 8;
    }

    void voltageScaleStepsFromTheMinimumStep()
    {
        QFETCH(double, lowest);
        QFETCH(double, highest);
        QFETCH(double, minimumStep);
        QFETCH(double, step);
        QFETCH(int, intervals);
        const chart::VoltageScale scale = chart::automaticVoltageScale(lowest, highest, 10, minimumStep);
        QVERIFY2(qFuzzyCompare(scale.step, step), qPrintable(QString::number(scale.step)));
        QCOMPARE(scale.intervals, intervals);
        QVERIFY(scale.minimum <= lowest && scale.maximum >= highest);
    }
};

QTEST_GUILESS_MAIN(ChartScaleTest)
#include "tst_chart_scale.moc"
