#include "chart/ChartNavigation.h"

#include <QTest>

#include <cmath>

using chart::AxisRange;
using chart::NavigationStep;
using chart::PlotPixels;
using chart::PlotView;

Q_DECLARE_METATYPE(AxisRange)

namespace {

// 100 pixels of 0 to 10 h across, 100 pixels of 3 to 4 V upwards, from (50, 20).
const PlotPixels Plot{QRectF(50, 20, 100, 100), {{0, 10}, {3, 4}}};

bool near(const AxisRange &a, const AxisRange &b)
{
    return std::abs(a.min - b.min) < 1e-9 && std::abs(a.max - b.max) < 1e-9;
}

} // namespace

// The operator's inputs as view changes, without a widget.
class ChartNavigationStepsTest : public QObject {
    Q_OBJECT

private slots:
    void pixelsAndValues()
    {
        QCOMPARE(Plot.timeAt(100), 5.0);
        QCOMPARE(Plot.timeAt(0), 0.0); // held to the plot's edge
        QCOMPARE(Plot.voltageAt(20), 4.0);
        QCOMPARE(Plot.positionOf(5, 3.5), QPointF(100, 70));
    }

    void wheelZoomsAboutThePointer()
    {
        const NavigationStep time = chart::wheelStep(Plot, QPointF(75, 70), 1, false);
        QVERIFY(near(time.view.time, {0.5, 8.5})); // 2.5 h stays at its pixel
        QCOMPARE(time.view.voltage, Plot.view.voltage);
        QVERIFY(!time.voltageByHand);
        const NavigationStep voltage = chart::wheelStep(Plot, QPointF(75, 70), -1, true);
        QVERIFY(near(voltage.view.voltage, {3.5 - 0.5 * 1.25, 3.5 + 0.5 * 1.25}));
        QVERIFY(voltage.voltageByHand);
    }

    void dragMovesTheViewWithThePointer()
    {
        const NavigationStep step = chart::dragStep(Plot, QPointF(-10, 20));
        QVERIFY(near(step.view.time, {1, 11}));
        QVERIFY(near(step.view.voltage, {3.2, 4.2}));
        QVERIFY(step.voltageByHand);
        QVERIFY(!chart::dragStep(Plot, QPointF(-10, 0)).voltageByHand);
    }

    void boxZoomsToWhatItCovers()
    {
        const auto step = chart::boxStep(Plot, QRectF(QPointF(70, 40), QPointF(90, 60)));
        QVERIFY(step);
        QVERIFY(near(step->view.time, {2, 4}));
        QVERIFY(near(step->view.voltage, {3.6, 3.8}));
        // Drawn from the other corner, and beyond the plot: the part inside.
        const auto beyond = chart::boxStep(Plot, QRectF(QPointF(200, 60), QPointF(130, 0)));
        QVERIFY(beyond && near(beyond->view.time, {8, 10}) && near(beyond->view.voltage, {3.6, 4}));
        QVERIFY(!chart::boxStep(Plot, QRectF(QPointF(70, 40), QPointF(72, 80))));
    }

    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<AxisRange>("time");
        QTest::addColumn<AxisRange>("voltage");
        QTest::addColumn<bool>("voltageByHand");
        QTest::newRow("right") << int(Qt::Key_Right) << false << AxisRange{1, 11} << AxisRange{3, 4} << false;
        QTest::newRow("left") << int(Qt::Key_Left) << false << AxisRange{-1, 9} << AxisRange{3, 4} << false;
        QTest::newRow("up") << int(Qt::Key_Up) << false << AxisRange{0, 10} << AxisRange{3.1, 4.1} << true;
        QTest::newRow("plus") << int(Qt::Key_Plus) << false << AxisRange{1, 9} << AxisRange{3, 4} << false;
        QTest::newRow("equals, a plus without Shift")
            << int(Qt::Key_Equal) << false << AxisRange{1, 9} << AxisRange{3, 4} << false;
        QTest::newRow("ctrl minus") << int(Qt::Key_Minus) << true << AxisRange{0, 10} << AxisRange{2.875, 4.125}
                                    << true;
    }

    void keys()
    {
        QFETCH(int, key);
        QFETCH(bool, ctrl);
        QFETCH(AxisRange, time);
        QFETCH(AxisRange, voltage);
        QFETCH(bool, voltageByHand);
        const auto step = chart::keyStep(Plot.view, key, ctrl);
        QVERIFY(step);
        QCOMPARE(step->kind, NavigationStep::Kind::View);
        QVERIFY2(near(step->view.time, time), qPrintable(QString::number(step->view.time.min)));
        QVERIFY(near(step->view.voltage, voltage));
        QCOMPARE(step->voltageByHand, voltageByHand);
    }

    void otherKeys()
    {
        QCOMPARE(chart::keyStep(Plot.view, Qt::Key_Home, false)->kind, NavigationStep::Kind::Follow);
        QCOMPARE(chart::keyStep(Plot.view, Qt::Key_Delete, false)->kind, NavigationStep::Kind::ClearCursors);
        QVERIFY(!chart::keyStep(Plot.view, Qt::Key_A, false));
    }

    void wholeTest()
    {
        QVERIFY(chart::showsWholeTest({0, 110}, 110));
        QVERIFY(chart::showsWholeTest({-5, 120}, 110));
        QVERIFY(chart::showsWholeTest({1e-12, 110 - 1e-12}, 110)); // in and out by the same notches
        QVERIFY(!chart::showsWholeTest({1, 110}, 110));
        QVERIFY(!chart::showsWholeTest({0, 100}, 110));
    }

    // However small or large the view, 4 to 8 labels on multiples of the step.
    void labelStepKeepsFourToEightLabels()
    {
        for (double span = 1e-6; span < 1e9; span *= 1.37) {
            for (double start : {0.0, 0.31 * span, 7.7 * span}) {
                const AxisRange range{start, start + span};
                const double step = chart::labelStep(range, 8);
                const qsizetype labels = chart::ticksWithin(range, step, 100).size();
                QVERIFY2(labels >= 4 && labels <= 8,
                    qPrintable(QString("%1 labels for %2 .. %3").arg(labels).arg(range.min).arg(range.max)));
            }
        }
        QCOMPARE(chart::ticksWithin({0.5, 2.1}, 0.5, 100), (QList<double>{0.5, 1.0, 1.5, 2.0}));
        QCOMPARE(chart::ticksWithin({0, 1000}, 1, 10).size(), 11); // at most `most` + 1
    }
};

QTEST_GUILESS_MAIN(ChartNavigationStepsTest)
#include "tst_chart_navigation_steps.moc"
